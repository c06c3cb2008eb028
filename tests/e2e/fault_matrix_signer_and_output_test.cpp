// The fault matrix's rows for the signer, the output and interrupts.
#include <csignal>

#include "fault_matrix.h"

namespace e2e::fault_matrix {
namespace {

// An article with a large unsigned header: its signing input is small and
// its signed article large, so a size limit between the two lets pgp.tmp
// through and stops the signed article.
const std::string big_header_article = headers + "Comment: " + std::string(20000, 'c') + "\n\n" + body;

run_options interrupted(int signal, bool whole_group) {
    run_options options = signer_mode("wait");
    options.interrupt = interruption{"signer-started", signal, whole_group};
    return options;
}

// quillmar.ini naming quillmar-gpg, and a gpg in the working directory (put
// first on PATH) that says it has started and then waits, as gpg does at its
// pass phrase prompt.
const std::string gpg_settings = "pgp_path " + std::string(QUILLMAR_GPG) + "\nsender a@b\n";
const std::string waiting_gpg = "#!/bin/sh\n: > gpg-started\nexec sleep 60\n";

run_options adapter_interrupted() {
    run_options options;
    const char* path = std::getenv("PATH");
    options.env = {{"PATH", std::string("{dir}:") + (path ? path : "/usr/bin:/bin")}, {"GNUPGHOME", private_gnupg_home()}};
    options.interrupt = interruption{"gpg-started", SIGINT, true};
    return options;
}

// The file that `pgp_path ./not-executable` names.
std::string not_executable() { return windows() ? "not-executable.exe" : "not-executable"; }

std::vector<fault> signer_and_output_faults() {
    namespace fs = std::filesystem;
    return {
        // The signer.
        {"SignerMissing",
         [](sandbox& box) { box.write("quillmar.ini", "pgp_path ./no-such-signer\nsender a@b\n"); }, sign,
         {}, "quillmar.exe: could not open pgp.asc for input.\n", 1,
         start_with({lock_made, {"quillmar.ini", "pgp_path ./no-such-signer\nsender a@b\n"}, input_kept}),
         "quillmar.exe: the signer ./no-such-signer could not be started: No such file or directory.\n"},
        // On Windows no permission makes a file a program: there the file
        // quillmar.exe finds for the name (.exe implied) is one that is not
        // a program.
        {"SignerNotExecutable",
         [](sandbox& box) {
             box.write("quillmar.ini", "pgp_path ./not-executable\nsender a@b\n");
             box.write(not_executable(), "#!/bin/sh\ntouch pgp.asc\n");
             fs::permissions(box.path(not_executable()), fs::perms(0644));
         },
         sign, {}, "quillmar.exe: could not open pgp.asc for input.\n", 1,
         start_with({lock_made, {"quillmar.ini", "pgp_path ./not-executable\nsender a@b\n"},
                     {not_executable(), "#!/bin/sh\ntouch pgp.asc\n"},
                     input_kept}),
         windows() ? "quillmar.exe: the signer ./not-executable could not be started: Bad EXE format for "
                     "./not-executable.exe.\n"
                   : "quillmar.exe: the signer ./not-executable could not be started: Permission denied.\n"},
        // A carriage return at the end of the value, before a space: shown, not sent to the terminal.
        {"SignerNameWithAStrayCarriageReturn",
         [](sandbox& box) { box.write("quillmar.ini", "pgp_path ./signer\r \nsender a@b\n"); }, sign, {},
         "quillmar.exe: could not open pgp.asc for input.\n", 1,
         start_with({lock_made, {"quillmar.ini", "pgp_path ./signer\r \nsender a@b\n"}, input_kept}),
         "quillmar.exe: the signer ./signer^M could not be started: No such file or directory.\n"},
        {"SignerFails", [](sandbox&) {}, sign, signer_mode("none"),
         "quillmar.exe: could not open pgp.asc for input.\n", 1, start_with({lock_made, input_kept}),
         "quillmar.exe: the signer {signer} ended with exit status 1.\n"},
        // A signer that did not end with exit status 0 failed, whatever it
        // left in pgp.asc: the half armor is not read, nor a whole one.
        {"SignerKilledWhileWritingPgpAsc", [](sandbox&) {}, sign, signer_mode("killed"),
         "quillmar.exe: could not open pgp.asc for input.\n", 1,
         start_with({lock_made, input_kept, {"pgp.asc", stand_in::half_armor(input)}}),
         windows() ? "quillmar.exe: the signer {signer} ended with exit status 1.\n"
                   : "quillmar.exe: the signer {signer} was ended by signal 9.\n"},
        {"SignerFailsAfterWritingPgpAsc", [](sandbox&) {}, sign, signer_mode("fail-after"),
         "quillmar.exe: could not open pgp.asc for input.\n", 1,
         start_with({lock_made, input_kept, {"pgp.asc", stand_in::pgp2_armor(input)}}),
         "quillmar.exe: the signer {signer} ended with exit status 1.\n"},
        // A signer that ends well but leaves pgp.asc other than a regular
        // file: it is not read.
        {"SignerLeavesPgpAscALink",
         [](sandbox&) { posix_only("a symbolic link"); }, sign, signer_mode("asc-link"),
         "quillmar.exe: could not open pgp.asc for input.\n", 1,
         start_with({lock_made, input_kept, {"elsewhere.asc", stand_in::pgp2_armor(input)}}),
         "quillmar.exe: the signer {signer} ended with exit status 0, but pgp.asc is not a regular file "
         "(a link, a FIFO or a directory) and is not read.\n"},
        {"SignerLeavesPgpAscAFifo",
         [](sandbox&) { posix_only("a FIFO"); }, sign, signer_mode("asc-fifo"),
         "quillmar.exe: could not open pgp.asc for input.\n", 1, start_with({lock_made, input_kept}),
         "quillmar.exe: the signer {signer} ended with exit status 0, but pgp.asc is not a regular file "
         "(a link, a FIFO or a directory) and is not read.\n"},
        {"SignerWritesCrLfLineEnds", [](sandbox&) {}, sign, signer_mode("crlf"), "", 0,
         start_with({lock_made, {"signed", signed_by_pgp2(headers, signing_input, body)}})},
        {"SignerWritesABlankDataLine", [](sandbox&) {}, sign, signer_mode("blank-line"),
         "quillmar.exe: pgp.asc has an empty line among its signature lines.\n", 1,
         start_with({lock_made, input_kept, {"pgp.asc", stand_in::armor_with_blank_line(input)}})},

        // The output.
        // What stops the output is found before the lock: no signer runs,
        // and no pass phrase is asked for, for a result that cannot be
        // written.
        {"OutputDirectoryMissing", [](sandbox&) {}, {"article", "missing-dir/signed"},
         signer_mode("record"), "quillmar.exe: cannot open file missing-dir/signed for output.\n", 1,
         start_with({}), "quillmar.exe: its directory missing-dir does not exist.\n"},
        {"OutputDirectoryIsAFile", [](sandbox& box) { box.write("a-file", "x\n"); }, {"article", "a-file/signed"},
         signer_mode("record"), "quillmar.exe: cannot open file a-file/signed for output.\n", 1,
         start_with({{"a-file", "x\n"}}), "quillmar.exe: a-file is not a directory.\n"},
        {"OutputIsADirectory", [](sandbox& box) { fs::create_directory(box.path("a-directory")); },
         {"article", "a-directory"}, signer_mode("fixed"),
         "quillmar.exe: cannot open file a-directory for output.\n", 1,
         start_with({lock_made, input_kept, fixed_kept}), "quillmar.exe: a-directory is a directory.\n"},
        {"OutputReadOnly", [](sandbox& box) { remove_mode(box, "signed", all_write); }, sign,
         as_unprivileged(signer_mode("fixed")), "quillmar.exe: cannot open file signed for output.\n", 1,
         start_with({lock_made, input_kept, fixed_kept}), "quillmar.exe: you may not write signed.\n"},
        {"OutputDirectoryNotWritable",
         [](sandbox& box) {
             fs::create_directory(box.path("out"));
             box.write("out/signed", earlier_signed);
             remove_mode(box, "out", all_write);
         },
         {"article", "out/signed"}, as_unprivileged(signer_mode("record")),
         "quillmar.exe: cannot open file out/signed for output.\n", 1,
         start_with({{"out/signed", earlier_signed}}), "quillmar.exe: you may not write in out.\n"},
        {"OutputOverSizeLimit", [](sandbox& box) { box.write("article", big_header_article); }, sign,
         signer_mode("fixed", 10000), "quillmar.exe: cannot write file signed; it is left as it was.\n", 1,
         start_with({lock_made, {"article", big_header_article},
                     {"pgp.tmp", input},
                     fixed_kept})},
        {"OutputOnFullFileSystem",
         [](sandbox& box) {
             if (!box.mount_small_file_system("small", 64 * 1024)) GTEST_SKIP() << "cannot mount here";
             box.write("small/signed", earlier_signed);
             box.write("article", big_header_article + std::string(100000, 'b') + "\n");
         },
         {"article", "small/signed"}, signer_mode("fixed"),
         "quillmar.exe: cannot write file small/signed; it is left as it was.\n", 1,
         start_with({lock_made, {"article", big_header_article + std::string(100000, 'b') + "\n"},
                     {"small/signed", earlier_signed},
                     {"pgp.tmp", written(signing_input + std::string(100000, 'b') + "\n")},
                     fixed_kept}),
         "quillmar.exe: warning: line 16 of the article is longer than 19993 octets: GnuPG cannot sign it "
         "in a text signature (quillmar-gpg refuses it), and news servers may reject the article.\n"},
        {"OutputIsTheArticleOverSizeLimit", [](sandbox& box) { box.write("article", big_header_article); },
         {"article", "article"}, signer_mode("fixed", 10000),
         "quillmar.exe: cannot write file article; it is left as it was.\n", 1,
         start_with({lock_made, {"article", big_header_article}, {"pgp.tmp", input}, fixed_kept})},

        // Interrupted while the signer runs: no signed article is written,
        // the working files stay as they are for inspection.
        {"InterruptedWhileSigning", [](sandbox&) {}, sign, interrupted(SIGINT, true), "", 128 + SIGINT,
         start_with({lock_made, input_kept, {"signer-started", ""}})},
        {"TerminatedWhileSigning", [](sandbox&) {}, sign, interrupted(SIGTERM, false), "",
         128 + SIGTERM, start_with({lock_made, input_kept, {"signer-started", ""}})},
        // Ctrl-C at gpg's pass phrase prompt: quillmar-gpg removes the new
        // file it made for the armor.
        {"AdapterInterruptedWhileGpgRuns",
         [](sandbox& box) {
             box.write("quillmar.ini", gpg_settings);
             box.write("gpg", waiting_gpg);
             fs::permissions(box.path("gpg"), fs::perms(0755));
         },
         sign, adapter_interrupted(), "", 128 + SIGINT,
         start_with({{"quillmar.ini", gpg_settings}, lock_made, input_kept, {"gpg", waiting_gpg},
                     {"gpg-started", ""}})},
    };
}

INSTANTIATE_TEST_SUITE_P(SignerAndOutput, FaultMatrix, ::testing::ValuesIn(signer_and_output_faults()),
                         [](const ::testing::TestParamInfo<fault>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e::fault_matrix
