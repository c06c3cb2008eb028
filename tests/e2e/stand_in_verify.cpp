// A stand-in for quillmar-verify, built as quillmar-verify (quillmar-verify.exe
// on Windows) in a directory of its own, for posting runs where no GnuPG can
// judge a signature (Windows under Wine): put beside a copy of quillmar-post,
// it is the verifier that copy runs. It gives every article the good verdict
// and ends with exit status 0, whatever its arguments.
#include <cstdio>

int main() {
    std::fputs("quillmar-verify: good signature by key 0000000000000000000000000000000000000000, "
               "\"Stand-in <stand-in@larkspur.test>\"\n",
               stdout);
    return 0;
}
