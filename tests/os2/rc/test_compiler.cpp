// The resource compiler in-process: preprocessing, what statements compile
// to, and the errors it reports for bad scripts. The image is read back with
// the same decoders the loaders use.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "compilation.h"
#include "decode.h"
#include "resimage.h"

namespace fs = std::filesystem;

namespace {

// Compiles small scripts written to a scratch directory and checks either the resources in the
// resulting image or the exact error text. Write lays down the sources, Compile fills the shared
// image, and Resource, Dialog and String read from it, so they describe the latest Compile and
// nothing before it. One test starts the command line tool instead and looks at its exit status,
// its output and the file it must not leave. The last test gives the decoders shortened and
// altered data, which they must refuse.
class Compiler : public ::testing::Test {
 protected:
  // Each test has a directory of its own name, emptied first, so that a file left by an earlier
  // run cannot satisfy an include.
  void SetUp() override {
    dir = fs::path(DELVIX_TEST_SCRATCH) / "rc" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }

  // Binary mode keeps a byte order mark and CR LF as given. The stream is a temporary and closes
  // at the end of the statement, so the content is on disk before the compiler opens it.
  void Write(const std::string& name, const std::string& content) {
    fs::create_directories((dir / name).parent_path());
    std::ofstream(dir / name, std::ios::binary) << content;
  }

  // Compiles dir/main.rc (and any extra scripts); returns the error, or "" on success.
  std::string Compile(std::vector<std::string> extra = {}, std::vector<std::string> inc = {}) {
    // main.rc always comes first, which decides the place that a "first at" message names for a
    // duplicate.
    std::vector<std::string> scripts = {(dir / "main.rc").string()};
    for (const std::string& e : extra) scripts.push_back((dir / e).string());
    std::vector<std::string> includes = {OS2_INCLUDE};
    for (const std::string& i : inc) includes.push_back((dir / i).string());
    std::string error;
    // Cleared so that a failed compile cannot leave the resources of the one before to be found.
    image.clear();
    if (os2rc::CompileScripts(scripts, includes, image, nullptr, error)) return "";
    // Paths in messages are shortened to the scratch-relative name.
    std::string prefix = dir.string() + "/";
    // Repeats until the prefix is gone, since one message can name two places, as in "two.rc:3:
    // ... (first at main.rc:2)".
    for (size_t p; (p = error.find(prefix)) != std::string::npos;) error.erase(p, prefix.size());
    return error;
  }

  // Find hands out a pointer into the image, so the bytes are copied to outlive the next Compile.
  // A missing resource and one without data both come back empty.
  std::vector<unsigned char> Resource(uint32_t type, uint32_t id) {
    const unsigned char* data = nullptr;
    uint32_t size = 0;
    if (!resimage::Find(image.data(), image.size(), type, id, &data, &size)) return {};
    return std::vector<unsigned char>(data, data + size);
  }

  // A failed decode is recorded but does not stop the test; the caller then gets whatever the
  // decoder left in the template.
  os2res::DlgTemplate Dialog(uint32_t id) {
    std::vector<unsigned char> d = Resource(RT_DIALOG, id);
    os2res::DlgTemplate t;
    EXPECT_TRUE(os2res::DecodeDialog(d.data(), d.size(), t));
    return t;
  }

  // The last stored byte is a terminator and is cut off, so an empty string gives "" and stays
  // distinct from "<missing>".
  std::string String(uint32_t id) {
    std::vector<unsigned char> d = Resource(RT_STRING, id);
    return d.empty() ? "<missing>" : std::string(d.begin(), d.end() - 1);
  }

  fs::path dir;
  std::vector<unsigned char> image;
};

TEST_F(Compiler, DefinesIncludesAndConditionals) {
  // Only #define lines of a header count; C declarations are skipped.
  Write("ids.h",
        "#pragma once\n"
        "#define BASE 0x100\n"
        "#define SHIFTED (1 << 4)\n"
        "#define MIXED ((ULONG)(BASE | SHIFTED) + 2 - 1)\n"
        "#define TITLE ((PSZ)\"Titled\")\n"
        "#define CALL(x) ((x) + 1)\n"
        "typedef struct { int a; } NOT_FOR_SCRIPTS;\n"
        "extern \"C\" int f(void);\n"
        "#ifdef __cplusplus\n#define ONLY_CPP 1\n#endif\n"
        "#define LONGLINE 1 + \\\n  2\n");
  // A header of the same name in an -I directory loses to the script's own.
  Write("inc/ids.h", "#define BASE 7\n");
  // The script uses each name as a string id, so the value that the compiler worked out shows in
  // the id under which the text is found.
  Write("main.rc",
        "#include \"ids.h\"\n"
        "#include <more.h>\n"
        "#ifdef ONLY_CPP\nFOO\n#endif\n"
        "#if defined(BASE) && BASE > 0x50\n#define PICK 1\n#else\n#define PICK 2\n#endif\n"
        "/* a comment\n spanning lines */\n"
        "STRINGTABLE BEGIN\n"
        "  BASE \"base\"   // line comment\n"
        "  MIXED \"mixed\"\n"
        "  PICK TITLE\n"
        "  LONGLINE \"a\" \"b\"\n"
        "  FROM_INC \"quote \"\"in\"\" \\\"text\\\" \\x41\\101\"\n"
        "END\n");
  // main.rc's own directory has no file of this name, so it is found only through the include
  // directory passed to Compile.
  Write("inc/more.h", "#define FROM_INC 50\n");
  // A script saved with a byte order mark and CRLF line ends.
  Write("crlf.rc",
        "\xEF\xBB\xBF#define CR_ID \\\r\n 60\r\nSTRINGTABLE\r\nBEGIN\r\n CR_ID \"crlf\"\r\n"
        "END\r\n");
  ASSERT_EQ(Compile({"crlf.rc"}, {"inc"}), "");
  // The mark at the start of the file must not stick to the first token, and a backslash before CR
  // LF must continue the define just as one before a bare line feed does.
  EXPECT_EQ(String(60), "crlf");
  // Had the other ids.h won, BASE would be 7, and PICK would be 2 since 7 is not above 0x50.
  EXPECT_EQ(String(0x100), "base");
  // 0x100 | (1 << 4) is 272, and + 2 - 1 makes 273; the ULONG cast in the define has no effect on
  // the value.
  EXPECT_EQ(String(0x100 + 16 + 1), "mixed");
  EXPECT_EQ(String(1), "Titled");
  // LONGLINE is 1 + 2 across the continued line, and the neighbouring texts "a" and "b" join into
  // one.
  EXPECT_EQ(String(3), "ab");
  EXPECT_EQ(String(50), "quote \"in\" \"text\" AA");
}

TEST_F(Compiler, StyleFlagsAndStringReferencesAcrossScripts) {
  // The two STRINGID references point to strings that no line of this script defines. They stand
  // in the script compiled after it, so they can be resolved only once both have been read.
  Write("main.rc",
        "#include <os2wincon.h>\n"
        "DLGTEMPLATE 7\nBEGIN\n"
        "  DIALOG STRINGID(10), 7, 0, 0, 100, 50, NOT FS_DLGBORDER | WS_VISIBLE\n"
        "  BEGIN\n"
        "    PUSHBUTTON STRINGID(11), 1, 1, 2, 3, 4, NOT WS_VISIBLE | BS_NOBORDER\n"
        "    CONTROL \"c\", 2, 0, 0, 1, 1, \"MyClass\", 0x10\n"
        "      PRESPARAMS 3, 0x00FF0000\n"
        "      BEGIN\n"
        "        GROUPBOX \"inner\", 3, 0, 0, 1, 1\n"
        "      END\n"
        "  END\n"
        "END\n");
  Write("texts.rc", "STRINGTABLE BEGIN 10 \"Dialog title\"\n 11 \"Button\" END\n");
  ASSERT_EQ(Compile({"texts.rc"}), "");
  os2res::DlgTemplate t = Dialog(7);
  EXPECT_EQ(t.frame.text, "Dialog title");
  EXPECT_EQ(t.frame.style, ULONG(WS_VISIBLE));  // a given style is the whole style
  ASSERT_EQ(t.frame.children.size(), 2u);
  EXPECT_EQ(t.frame.children[0].text, "Button");
  // A control differs from the frame: its style is added to the defaults of the statement.
  // WS_TABSTOP is here without being written, and NOT takes away the default WS_VISIBLE.
  EXPECT_EQ(t.frame.children[0].style, ULONG(BS_PUSHBUTTON | WS_TABSTOP | BS_NOBORDER));
  const os2res::DlgItem& custom = t.frame.children[1];
  EXPECT_EQ(custom.className, "MyClass");
  // CONTROL names its class itself, so no default bits join the given style.
  EXPECT_EQ(custom.style, 0x10u);
  ASSERT_EQ(custom.presParams.size(), 1u);
  // The number 0x00FF0000 is stored as four bytes, lowest first: 00 00 FF 00.
  EXPECT_EQ(custom.presParams[0].value, std::vector<BYTE>({0, 0, 0xFF, 0}));
  ASSERT_EQ(custom.children.size(), 1u);
  EXPECT_EQ(custom.children[0].text, "inner");
}

TEST_F(Compiler, BadScriptsReportFileAndLine) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // main.rc is compiled, two.rc after it
    const char* message;
  } cases[] = {
      {"unknown statement", {{"main.rc", "\nFOO 1\n"}}, "main.rc:2: unknown statement 'FOO'"},
      {"unterminated string",
       {{"main.rc", "STRINGTABLE BEGIN\n 1 \"abc\nEND\n"}},
       "main.rc:2: unterminated string"},
      {"missing END",
       {{"main.rc", "STRINGTABLE\nBEGIN\n 1 \"a\"\n"}},
       "main.rc:3: END missing at end of input"},
      {"undefined name",
       {{"main.rc", "STRINGTABLE BEGIN\n\n ID_NOPE \"a\"\nEND\n"}},
       "main.rc:3: undefined name 'ID_NOPE'"},
      {"duplicate string",
       {{"main.rc", "STRINGTABLE BEGIN\n 5 \"a\"\n 5 \"b\"\nEND\n"}},
       "main.rc:3: string 5 defined twice (first at main.rc:2)"},
      {"duplicate dialog across scripts",
       {{"main.rc", "#include <os2wincon.h>\nDLGTEMPLATE 9 BEGIN DIALOG \"\", 9, 0, 0, 1, 1 END\n"},
        {"two.rc",
         "#include <os2wincon.h>\n\nDLGTEMPLATE 9 BEGIN DIALOG \"\", 9, 0, 0, 1, 1 END\n"}},
       "two.rc:3: dialog 9 defined twice (first at main.rc:2)"},
      {"missing string reference",
       {{"main.rc",
         "#include <os2wincon.h>\nDLGTEMPLATE 1\nBEGIN\n"
         " DIALOG STRINGID(77), 1, 0, 0, 10, 10\nEND\n"}},
       "main.rc:4: STRINGID(77): no such string in this module"},
      {"error in an included script",
       {{"main.rc", "#include \"part.rc\"\n"}, {"part.rc", "STRINGTABLE BEGIN\n 1, 2 END\n"}},
       "part.rc:2: text expected, found '2'"},
      {"missing include",
       {{"main.rc", "\n#include \"nothere.h\"\n"}},
       "main.rc:2: cannot find 'nothere.h'"},
      {"unclosed #if",
       {{"main.rc", "#ifdef X\nSTRINGTABLE BEGIN END\n"}},
       "main.rc:1: #if without #endif"},
      {"id out of range",
       {{"main.rc", "STRINGTABLE BEGIN 70000 \"x\" END\n"}},
       "main.rc:1: string id 70000 out of range 0..65535"},
      {"missing comma",
       {{"main.rc",
         "#include <os2wincon.h>\nDLGTEMPLATE 1 BEGIN DIALOG \"\", 1, 0, 0, 1, 1\n"
         "BEGIN\n PUSHBUTTON \"a\" 1, 0, 0, 1, 1\nEND END\n"}},
       "main.rc:4: ',' expected, found '1'"},
      {"coordinate out of range",
       {{"main.rc",
         "#include <os2wincon.h>\nDLGTEMPLATE 1 BEGIN\n"
         "DIALOG \"\", 1, 0, 40000, 1, 1 END\n"}},
       "main.rc:3: coordinate 40000 out of range -32768..32767"},
      {"constant header not included",
       {{"main.rc",
         "DLGTEMPLATE 1 BEGIN\n DIALOG \"\", 1, 0, 0, 1, 1, 0\n BEGIN\n"
         "  PUSHBUTTON \"a\", 1, 0, 0, 1, 1\n END\nEND\n"}},
       "main.rc:2: DIALOG needs WC_FRAME (include the window constants header)"},
      {"not a bitmap",
       {{"main.rc", "\nBITMAP 1 \"x.bmp\"\n"}, {"x.bmp", "GIF89a......"}},
       "main.rc:2: 'x.bmp': not a BMP file (no BM or BA signature)"},
      {"truncated bitmap",
       {{"main.rc", "BITMAP 1 \"x.bmp\"\n"}, {"x.bmp", "BM123"}},
       "main.rc:1: 'x.bmp': truncated BMP header"},
      {"not a pointer",
       {{"main.rc", "POINTER 1 \"x.ico\"\n"}, {"x.ico", "hello, world!!"}},
       "main.rc:1: 'x.ico': not an icon or pointer file"},
      {"missing bitmap file",
       {{"main.rc", "BITMAP 1 \"none.bmp\"\n"}},
       "main.rc:1: cannot find 'none.bmp'"},
      {"subtable item size",
       {{"main.rc", "HELPSUBTABLE 1 SUBITEMSIZE 3\nBEGIN\n HELPSUBITEM 1, 2\nEND\n"}},
       "main.rc:3: HELPSUBITEM has 2 values, SUBITEMSIZE is 3"},
      {"self-referring define",
       {{"main.rc", "#define A (A + 1)\nSTRINGTABLE BEGIN\n A \"x\" END\n"}},
       "main.rc:3: in 'A' (defined at main.rc:1): 'A' refers to itself"},
      {"define of a define that is missing",
       {{"main.rc", "#define A (B | 1)\n#define B (C)\nSTRINGTABLE BEGIN\n A \"x\" END\n"}},
       "main.rc:4: in 'A' (defined at main.rc:1): in 'B' (defined at main.rc:2): "
       "undefined name 'C'"},
      {"string where a number belongs",
       {{"main.rc", "RCDATA \"x\" BEGIN END\n"}},
       "main.rc:1: number expected, found string \"x\""},
      {"accelerator text of two characters",
       {{"main.rc", "#include <os2wincon.h>\nACCELTABLE 1 BEGIN\n \"ab\", 5\nEND\n"}},
       "main.rc:3: an accelerator key text holds one character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole table, so the directory is emptied for each case; a leftover
    // x.bmp or header could otherwise hide a missing file.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::string> extra;
    for (const auto& [name, content] : c.files) {
      Write(name, content);
      // Other files are only written; the compiler reaches them through #include or a BITMAP or
      // POINTER statement.
      if (name == "two.rc") extra.push_back(name);
    }
    // The whole message is compared, so a change of wording in the compiler has to be made in the
    // table too.
    EXPECT_EQ(Compile(extra), c.message);
  }
}

TEST_F(Compiler, ToolExitsNonZeroWithTheMessage) {
  Write("main.rc", "STRINGTABLE BEGIN\n 1 \"ok\"\n 2 3\nEND\n");
  std::string out = (dir / "out.cpp").string();
  // Standard error is merged into standard output because popen reads only the latter.
  std::string cmd =
      std::string(OS2RC_TOOL) + " -o " + out + " " + (dir / "main.rc").string() + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[256];
  while (fgets(buf, sizeof buf, p) != nullptr) output += buf;
  // pclose waits for the tool to end, so the check for the output file below cannot come too
  // early.
  int status = pclose(p);
  EXPECT_NE(status, 0);
  // The tool prints the path as it was given; the shortening is done by Compile, which is not used
  // here.
  EXPECT_EQ(output, (dir / "main.rc").string() + ":3: text expected, found '3'\n");
  EXPECT_FALSE(fs::exists(out));  // no half-written output for the build to trust
}

TEST_F(Compiler, NestingTheCompilerAcceptsTheLoaderReads) {
  auto script = [](int levels) {
    std::string s = "#include <os2wincon.h>\nDLGTEMPLATE 1 BEGIN DIALOG \"\", 1, 0, 0, 9, 9\n";
    for (int i = 0; i < levels; ++i) s += "BEGIN CONTROL \"\", 2, 0, 0, 1, 1, \"c\", 0\n";
    for (int i = 0; i < levels; ++i) s += "END\n";
    return s + "END\n";
  };
  Write("main.rc", script(resimage::kMaxNesting));
  ASSERT_EQ(Compile(), "");
  os2res::DlgTemplate t = Dialog(1);
  int depth = 0;
  // Follows the first child down from the frame, which itself is not counted; each control on the
  // chain adds one.
  for (const os2res::DlgItem* item = &t.frame; !item->children.empty(); item = &item->children[0])
    ++depth;
  EXPECT_EQ(depth, resimage::kMaxNesting);

  Write("main.rc", script(resimage::kMaxNesting + 1));
  EXPECT_EQ(Compile(), "main.rc:" + std::to_string(resimage::kMaxNesting + 3) +
                           ": nested more than 32 levels deep");
}

TEST_F(Compiler, DamagedDataIsRefusedNotOverread) {
  // The dialog has a presentation parameter, a child and control data, so the cuts below also fall
  // inside these parts and not only in the fixed fields.
  Write("main.rc",
        "#include <os2wincon.h>\n"
        "DLGTEMPLATE 1 BEGIN DIALOG \"d\", 1, 0, 0, 9, 9\n"
        " PRESPARAMS 1, \"f\"\n"
        " BEGIN LTEXT \"t\", 2, 0, 0, 1, 1 CTLDATA 5 END\nEND\n");
  ASSERT_EQ(Compile(), "");
  std::vector<unsigned char> d = Resource(RT_DIALOG, 1);
  ASSERT_FALSE(d.empty());
  os2res::DlgTemplate t;
  // The whole resource must decode first; otherwise the refusals below would prove nothing.
  ASSERT_TRUE(os2res::DecodeDialog(d.data(), d.size(), t));
  // Every cut short copy, and one with a byte too many, fails cleanly; the
  // copies live in exactly sized buffers so that the sanitizer sees overreads.
  for (size_t n = 0; n <= d.size() + 1; ++n) {
    // This length is the intact resource, which is meant to decode.
    if (n == d.size()) continue;
    // The minimum keeps the last round, which asks for one byte more than there is, from copying
    // past the end; the extra byte is appended below.
    std::vector<unsigned char> cut(d.begin(), d.begin() + std::min(n, d.size()));
    if (n > d.size()) cut.push_back(0);
    EXPECT_FALSE(os2res::DecodeDialog(cut.data(), cut.size(), t)) << n;
    // t still held the text control from the good decode, so a refused one must also clear what
    // was there before.
    EXPECT_TRUE(t.frame.children.empty());
  }
  // An entry whose data would lie beyond the image is not found.
  std::vector<unsigned char> bad = image;
  bad[resimage::kHeaderSize + 12] = 0xFF;  // size of the first entry
  const unsigned char* data;
  uint32_t size;
  EXPECT_FALSE(resimage::Find(bad.data(), bad.size(), RT_DIALOG, 1, &data, &size));
  // No entry is altered here; only the stated length is one byte short, and the lookup must go by
  // that length and not by what lies behind the pointer.
  EXPECT_FALSE(resimage::Find(image.data(), image.size() - 1, RT_DIALOG, 1, &data, &size));
}

}  // namespace
