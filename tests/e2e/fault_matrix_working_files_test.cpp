// The fault matrix's rows for the working directory's lock and the working files, pgp.tmp and pgp.asc.
#include "fault_matrix.h"

namespace e2e::fault_matrix {
namespace {

std::vector<fault> working_files_faults() {
    namespace fs = std::filesystem;
    return {
        // The lock of the working directory.
        {"LockIsADirectory", [](sandbox& box) { fs::create_directory(box.path("quillmar.lock")); }, sign,
         signer_mode("record"), "quillmar.exe: could not open pgp.tmp for output.\n", 1, start_with({}),
         "quillmar.exe: quillmar.lock, the lock of the working directory, cannot be locked: Is a "
         "directory.\n",
         system_words},
        // No file can be made: the cause is the system's.
        {"LockOnFileSystemWithoutRoom",
         [](sandbox& box) {
             // Room for the root and the three files, and no more.
             if (!box.mount_small_file_system(".", 64 * 1024, 4)) GTEST_SKIP() << "cannot mount here";
             box.write_settings();
             box.write("article", article);
             box.write("signed", earlier_signed);
         },
         sign, signer_mode("record"), "quillmar.exe: could not open pgp.tmp for output.\n", 1, start_with({}),
         "quillmar.exe: quillmar.lock, the lock of the working directory, cannot be locked: No space "
         "left on device.\n",
         system_words},
        // Whoever may open the lock may hold it and stop every run here.
        {"LockOthersMayOpen",
         [](sandbox& box) {
             box.write("quillmar.lock", "");
             fs::permissions(box.path("quillmar.lock"), fs::perms(0644));
         },
         sign, signer_mode("record"), "quillmar.exe: could not open pgp.tmp for output.\n", 1, start_with({lock_made}),
         "quillmar.exe: quillmar.lock, the lock of the working directory, may be opened by others (its mode is "
         "0644), who could hold it and stop every run here; to mend it: chmod 600 quillmar.lock.\n",
         posix_permissions},
        {"LockOfAnotherUser",
         [](sandbox& box) {
             box.write("quillmar.lock", "");
             fs::permissions(box.path("quillmar.lock"), fs::perms(0600));
             hand_to_nobody(box, "quillmar.lock");
         },
         sign, signer_mode("record"), "quillmar.exe: could not open pgp.tmp for output.\n", 1, start_with({lock_made}),
         "quillmar.exe: quillmar.lock, the lock of the working directory, is owned by nobody, who could hold it and "
         "stop every run here; to mend it: rm quillmar.lock (the next run makes it anew).\n",
         posix_permissions},

        // The signing input.
        // The signed article would go elsewhere; the working files cannot be made.
        {"WorkingDirectoryNotWritable",
         [](sandbox& box) {
             fs::create_directory(box.path("out"));
             remove_mode(box, ".", all_write);
         },
         {"article", "out/signed"}, as_unprivileged({}), "quillmar.exe: could not open pgp.tmp for output.\n", 1,
         start_with({})},
        {"OutputInWorkingDirectoryNotWritable", [](sandbox& box) { remove_mode(box, ".", all_write); }, sign,
         as_unprivileged(signer_mode("record")), "quillmar.exe: cannot open file signed for output.\n", 1,
         start_with({}), "quillmar.exe: you may not write in the working directory.\n"},
        // pgp.tmp is made new each run: what is left under its name is
        // removed (never followed, never written through), and the run signs.
        {"PgpTmpReadOnly",
         [](sandbox& box) {
             box.write("pgp.tmp", "an earlier signing input\n");
             remove_mode(box, "pgp.tmp", all_write);
         },
         sign, as_unprivileged({}), "", 0,
         start_with({lock_made, {"signed", signed_by_pgp2(headers, signing_input, body)}})},
        {"PgpTmpIsALinkToAFileElsewhere",
         [](sandbox& box) {
             posix_only("a symbolic link");
             make_own_file(box);
             fs::create_symlink(own_file, box.path("pgp.tmp"));
         },
         sign, {}, "", 0,
         start_with({lock_made, {own_file, own_text}, {"signed", signed_by_pgp2(headers, signing_input, body)}})},
        {"PgpTmpIsAnotherNameOfAFile",
         [](sandbox& box) {
             make_own_file(box);
             fs::create_hard_link(box.path(own_file), box.path("pgp.tmp"));
         },
         sign, {}, "", 0,
         start_with({lock_made, {own_file, own_text}, {"signed", signed_by_pgp2(headers, signing_input, body)}})},
        // Nobody can read the signing input from it and write another in.
        {"PgpTmpIsAFifo",
         [](sandbox& box) {
             posix_only("a FIFO");
             make_fifo(box, "pgp.tmp");
         },
         sign, {}, "", 0, start_with({lock_made, {"signed", signed_by_pgp2(headers, signing_input, body)}})},
        {"PgpTmpIsADirectory", [](sandbox& box) { fs::create_directory(box.path("pgp.tmp")); }, sign,
         {}, "quillmar.exe: could not open pgp.tmp for output.\n", 1, start_with({lock_made})},
        {"PgpTmpOverSizeLimit", [](sandbox& box) { box.write("article", big_body_article); }, sign,
         signer_mode("record", 50000), "quillmar.exe: could not write pgp.tmp.\n", 1,
         start_with({lock_made, {"article", big_body_article}, {"pgp.tmp", written(big_body_input).substr(0, 50000)}}),
         "quillmar.exe: warning: line 11 of the article is longer than 19993 octets: GnuPG cannot sign it "
         "in a text signature (quillmar-gpg refuses it), and news servers may reject the article.\n"},

        // A stale pgp.asc that must not pass for this run's signature.
        {"StalePgpAscIsADirectory",
         [](sandbox& box) { fs::create_directories(box.path("pgp.asc/inside")); }, sign,
         signer_mode("record"), "quillmar.exe: could not delete pgp.asc left from an earlier run.\n", 1,
         start_with({lock_made, input_kept})},
        // pgp.tmp cannot be made new there either, so the run stops before.
        {"StalePgpAscInReadOnlyDirectory",
         [](sandbox& box) {
             box.write("pgp.tmp", "an earlier signing input\n");
             box.write("pgp.asc", std::string(stand_in::fixed_armor));
             fs::create_directory(box.path("out"));
             remove_mode(box, ".", all_write);
         },
         {"article", "out/signed"}, as_unprivileged(signer_mode("record")),
         "quillmar.exe: could not open pgp.tmp for output.\n", 1,
         start_with({{"pgp.tmp", "an earlier signing input\n"}, fixed_kept})},
        // What stands under the name pgp.asc before the signer runs is
        // removed, never read or followed.
        {"PgpAscIsALinkBeforeTheSignerRuns",
         [](sandbox& box) {
             posix_only("a symbolic link");
             fs::create_directory(box.path("elsewhere"));
             box.write("elsewhere/armor", std::string(stand_in::fixed_armor));
             fs::create_symlink("elsewhere/armor", box.path("pgp.asc"));
         },
         sign, signer_mode("silent"), "quillmar.exe: could not open pgp.asc for input.\n", 1,
         start_with({lock_made, input_kept, {"elsewhere/armor", std::string(stand_in::fixed_armor)}}),
         "quillmar.exe: the signer {signer} ended with exit status 0 but left no pgp.asc that could be opened.\n"},
        {"PgpAscIsAFifoBeforeTheSignerRuns",
         [](sandbox& box) {
             posix_only("a FIFO");
             make_fifo(box, "pgp.asc");
         },
         sign, {}, "", 0, start_with({lock_made, {"signed", signed_by_pgp2(headers, signing_input, body)}})},

        // The lock file is opened without following a link: a dangling one
        // would have it made elsewhere.
        {"LockFileIsADanglingLink",
         [](sandbox& box) {
             posix_only("a symbolic link");
             fs::create_directory(box.path("elsewhere"));
             fs::create_symlink("elsewhere/made-by-the-run", box.path("quillmar.lock"));
         },
         sign, signer_mode("record"), "quillmar.exe: could not open pgp.tmp for output.\n", 1, start_with({}),
         "quillmar.exe: quillmar.lock, the lock of the working directory, cannot be locked: it must be a "
         "regular file (not a link) this user may read or create.\n"},
    };
}

INSTANTIATE_TEST_SUITE_P(WorkingFiles, FaultMatrix, ::testing::ValuesIn(working_files_faults()),
                         [](const ::testing::TestParamInfo<fault>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e::fault_matrix
