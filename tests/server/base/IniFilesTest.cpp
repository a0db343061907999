// The in-memory ini files: text forms, comments, and what a save keeps.

#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/base/vdl_IniFiles.h"

using namespace Corvan;
using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(VdlMemIniFile, ASaveKeepsShortLinesAndTheLinesBeforeTheFirstHeader) {
    WriteFile("keep.ini",
              "; settings of the edger\r\nversion note\r\n\r\n[A]\r\nx=\r\nk=1\r\n\r\n[B] ; "
              "kept\r\nq\r\n");
    TVdlMemIniFile ini("keep.ini");
    ini.WriteString("A", "y", "");  // a one-letter key with an empty value
    ini.UpdateFile();
    EXPECT_EQ(ReadFile("keep.ini"),
              "; settings of the edger\r\nversion "
              "note\r\n\r\n[A]\r\nx=\r\nk=1\r\ny=\r\n\r\n[B] ; kept\r\nq\r\n\r\n");
    TVdlMemIniFile again("keep.ini");
    EXPECT_EQ(again.ReadString("A", "y", "default"), "") << "an empty value is a value";
}

TEST(VdlMemIniFile, ASaveIsAtomicAndAFailedSaveKeepsTheOldFile) {
    WriteFile("atomic.ini", "[S]\r\nk=old\r\n");
    TVdlMemIniFile ini("atomic.ini");
    ini.WriteString("S", "k", "new");
    ::chmod(".", 0555);                              // no temporary file can be made beside it
    const bool canWrite = ::access(".", W_OK) == 0;  // root writes anyway
    if (!canWrite) {
        EXPECT_THROW(ini.UpdateFile(), std::runtime_error);
        EXPECT_EQ(ReadFile("atomic.ini"), "[S]\r\nk=old\r\n");
        EXPECT_EQ(ini.ReadString("S", "k", ""), "new") << "the change stays in memory";
    }
    ::chmod(".", 0755);
    ini.UpdateFile();
    EXPECT_EQ(ReadFile("atomic.ini"), "[S]\r\nk=new\r\n\r\n");
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        EXPECT_EQ(e.path().filename().string().find("atomic.ini."), std::string::npos)
            << "no temporary file is left: " << e.path();
    }
}

TEST(VdlMemIniFile, ASaveKeepsTheUtf8SignaturesTheFileBeganWith) {
    const std::string sig = "\xEF\xBB\xBF";
    for (const std::string& text : {sig + "[S]\r\nk=1\r\n\r\n", sig + sig + "[S]\r\nk=1\r\n\r\n",
                                    sig + sig + "note\r\n\r\n[S]\r\nk=1\r\n\r\n"}) {
        WriteFile("signed.ini", text);
        TVdlMemIniFile ini("signed.ini");
        ini.UpdateFile();
        EXPECT_EQ(ReadFile("signed.ini"), text) << "the first save";
        TVdlMemIniFile again("signed.ini");
        again.UpdateFile();
        EXPECT_EQ(ReadFile("signed.ini"), text) << "a save after a reload";
    }
}

TEST(VdlMemIniFile, ParsesAsTheFileFormSays) {
    TVdlMemIniFile ini("");
    ini.SetStrings({"lost=1", "[One]", "Speed =1", "a=1", "\tv = x y ", ";a=2", " [ Blank ] ",
                    "[one]", "b=2"});
    EXPECT_EQ(ini.ReadString("One", "Speed", "d"), "1") << "blanks around a key are no part of it";
    EXPECT_EQ(ini.ReadString("One", "v", "d"), "x y") << "nor around a value";
    EXPECT_EQ(ini.ReadString("ONE", "A", "d"), "1") << "names ignore case; a comment is none";
    EXPECT_TRUE(ini.ExistSection("Blank")) << "blanks around a header are no part of it";
    EXPECT_EQ(ini.ReadString("one", "b", "d"), "d") << "a repeated header: the first is read";
    EXPECT_EQ(ini.SectionCount(), 3);
    ini.WriteString("One", "c", "3");
    ini.WriteString("One", "speed", "4");
    std::vector<std::string> lines;
    ini.GetStrings(lines);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"lost=1", "", "[One]", "speed=4", "a=1", "\tv = x y ",
                                        ";a=2", "c=3", "", "[Blank]", "", "[one]", "b=2", ""}));
}

TEST(VdlMemIniFile, ReadsLinesEndedByCrAndTheSectionAfterTwoSignatures) {
    const std::string sig = "\xEF\xBB\xBF";
    for (const std::string& text :
         {sig + sig + "[BR]\r\nControlIP=10.0.0.5\r\n", std::string("[BR]\rControlIP=10.0.0.5\r"),
          sig + "[BR]\nControlIP=10.0.0.5"}) {
        WriteFile("edited.ini", text);
        TVdlMemIniFile ini("edited.ini");
        EXPECT_EQ(ini.ReadString("BR", "ControlIP", ""), "10.0.0.5") << text;
        EXPECT_EQ(ini.SectionCount(), 1) << text;
    }
}

TEST(VdlMemIniFile, TypedValuesHaveFixedTextForms) {
    TVdlMemIniFile ini("");
    ini.WriteDouble("S", "d5", 5);
    ini.WriteDouble("S", "d", 1.25);
    EXPECT_EQ(ini.ReadString("S", "d5", ""), "5.0");
    EXPECT_EQ(ini.ReadString("S", "d", ""), "1.25");
    ini.WriteString("S", "comma", "0,5");
    EXPECT_DOUBLE_EQ(ini.ReadDouble("S", "comma", 0), 0.5);
    ini.WriteBinaerBl("S", "b10", 725, 10, 4);
    ini.WriteBinaerBl("S", "b9", 341, 9, 4);
    ini.WriteBinaer("S", "b4", 5, 4);
    EXPECT_EQ(ini.ReadString("S", "b10", ""), "10 1101 0101b");
    EXPECT_EQ(ini.ReadString("S", "b9", ""), "10101 0101b");
    EXPECT_EQ(ini.ReadString("S", "b4", ""), "0101b");
    int bits = 0;
    EXPECT_EQ(ini.ReadBinaer("S", "b10", 0, bits), 725);
    EXPECT_EQ(bits, 10);
    EXPECT_EQ(ini.ReadBinaer("S", "missing", 1, bits), 1);
    EXPECT_EQ(bits, 1);
    ini.WriteString("S", "arr", "1.0;x;3.0;");
    EXPECT_EQ(ini.ReadDoubleArr("S", "arr", {7, 8, 9}), (TdoubleArr{1.0, 8, 3.0}));
    EXPECT_EQ(ini.ReadDoubleArr("S", "arr", {7}), (TdoubleArr{1.0, 0, 3.0}));
    ini.WriteString("S", "ints", "5;");
    EXPECT_EQ(ini.ReadIntArr("S", "ints", {1, 2, 3}), (TIntArray{5, 2, 3}));
    ini.WriteString("S", "v3", "1.0;2.0;3.0;");
    const TVec2Kar v = ini.ReadVec2Kar("S", "v3", {9, 9});
    EXPECT_EQ(v.x, 9);
    ini.WriteVec2KarArr("S", "P", {{1, 2}, {3, 4}});
    EXPECT_EQ(ini.ReadString("S", "P_Count", ""), "2");
    EXPECT_EQ(ini.ReadString("S", "P_1", ""), "3.0;4.0;");
    EXPECT_EQ(ini.ReadVec2KarArr("S", "P", {}).size(), 2u);
    ini.WriteString("S", "hex", "0x1F");
    EXPECT_EQ(ini.ReadInteger("S", "hex", 0), 31);
}

TEST(VdlMemCommentIniFile, TypedWritesKeepTheComment) {
    TVdlMemCommentIniFile ini("");
    ini.SetStrings({"[S]", "Speed=12   ;mm/s", "List=1.0;2.0;"});
    EXPECT_EQ(ini.ReadInteger("S", "Speed", 0), 12);
    EXPECT_EQ(ini.GetComment("S", "Speed"), "   ;mm/s");
    ini.WriteInteger("S", "Speed", 13);
    EXPECT_EQ(ini.TVdlMemIniFile::ReadString("S", "Speed", ""), "13   ;mm/s");
    ini.WriteDouble("S", "Speed", 2.5);
    EXPECT_EQ(ini.TVdlMemIniFile::ReadString("S", "Speed", ""), "2.5   ;mm/s");
    EXPECT_EQ(ini.ReadDoubleArr("S", "List", {}), (TdoubleArr{1.0})) << "cut at the first ;";
}
