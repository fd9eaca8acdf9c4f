// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/WimInfo.h"
#include "core/jobs/AnswerFile.h"

#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Checks the Windows answer file from both ends: what answerFile writes for each option, and what
// the WIM parsers learn about the image that misfit and answerFile depend on. Generated XML goes
// through readBack, which flattens it to a set of lines, so a test can compare all of it or look
// for a single value. The WindowsSetup here is the shared image for tests in which the image
// itself doesn't matter; the others build their own.
const WindowsSetup windows11{.setupImage = 2, .arch = WindowsSetup::Arch::amd64, .build = 22631};

// The answer file read back as XML: one "pass/component/path=value" line per
// value, and "…@arch=…" per component, so each option's part can be compared whole.
QSet<QString> readBack(const QByteArray& file) {
  // A set, so neither the order of elements nor a repeated line affects a comparison.
  QSet<QString> lines;
  QXmlStreamReader xml(file);
  QStringList path;
  QString pass, component;
  // atEnd() is also true after a parse error, so broken XML ends the loop and is reported by the
  // check after it.
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement:
        if (xml.name() == QLatin1String("settings")) {
          // Kept until the next settings element, since every component inside belongs to this
          // pass.
          pass = xml.attributes().value("pass").toString();
        } else if (xml.name() == QLatin1String("component")) {
          component = xml.attributes().value("name").toString();
          // Written as soon as the component opens, so one without any values still shows up in
          // the comparison.
          lines << pass + "/" + component + "@arch=" + xml.attributes().value("processorArchitecture").toString();
        } else if (!component.isEmpty()) {
          // Only elements inside a component are put on the path. The outer ones are left out, so
          // paths start right below the component.
          path << xml.name().toString();
        }
        break;
      case QXmlStreamReader::EndElement:
        if (xml.name() == QLatin1String("component")) component.clear();
        else if (!path.isEmpty() && xml.name() == path.last()) path.removeLast();
        break;
      case QXmlStreamReader::Characters:
        // Indentation between elements also arrives as Characters, hence the whitespace test. A
        // value takes the path of the elements open around it, such as “OOBE/ProtectYourPC=3”.
        if (!xml.isWhitespace() && !component.isEmpty()) lines << pass + "/" + component + "/" + path.join('/') + "=" + xml.text().toString();
        break;
      default: break;
    }
  }
  // An EXPECT, because the ASSERT macros return without a value and can't be used in a function
  // that returns one.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return lines;
}

}  // namespace

// Each option brings exactly its own part of the answer file, nothing else.
TEST(AnswerFile, EachOptionIsExactlyItsPart) {
  const QString pe = "windowsPE/Microsoft-Windows-Setup";
  const QString oobe = "oobeSystem/Microsoft-Windows-Shell-Setup";
  const QString lab = "/RunSynchronous/RunSynchronousCommand/";
  const struct {
    const char* what;
    WindowsAnswers answers;
    QSet<QString> expected;
  } cases[] = {
      {"nothing", {}, {}},
      {"no requirements", {.noRequirements = true},
       {pe + "@arch=amd64", pe + lab + "Order=1", pe + lab + "Order=2", pe + lab + "Order=3",
        pe + lab + "Path=reg add HKLM\\SYSTEM\\Setup\\LabConfig /v BypassTPMCheck /t REG_DWORD /d 1 /f",
        pe + lab + "Path=reg add HKLM\\SYSTEM\\Setup\\LabConfig /v BypassSecureBootCheck /t REG_DWORD /d 1 /f",
        pe + lab + "Path=reg add HKLM\\SYSTEM\\Setup\\LabConfig /v BypassRAMCheck /t REG_DWORD /d 1 /f"}},
      {"a local account", {.localAccount = QString("sam")},
       {"specialize/Microsoft-Windows-Deployment@arch=amd64", "specialize/Microsoft-Windows-Deployment" + lab + "Order=1",
        "specialize/Microsoft-Windows-Deployment" + lab +
            "Path=reg add HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\OOBE /v BypassNRO /t REG_DWORD /d 1 /f",
        oobe + "@arch=amd64", oobe + "/OOBE/HideOnlineAccountScreens=true",
        oobe + "/UserAccounts/LocalAccounts/LocalAccount/Name=sam",
        oobe + "/UserAccounts/LocalAccounts/LocalAccount/Group=Administrators"}},
      {"no privacy questions", {.noPrivacyQuestions = true},
       {oobe + "@arch=amd64", oobe + "/OOBE/HideOnlineAccountScreens=true", oobe + "/OOBE/ProtectYourPC=3"}},
      {"this computer's region", {.locale = QString("de-DE")},
       {"windowsPE/Microsoft-Windows-International-Core-WinPE@arch=amd64",
        "windowsPE/Microsoft-Windows-International-Core-WinPE/InputLocale=de-DE",
        "windowsPE/Microsoft-Windows-International-Core-WinPE/SystemLocale=de-DE",
        "windowsPE/Microsoft-Windows-International-Core-WinPE/UserLocale=de-DE",
        "oobeSystem/Microsoft-Windows-International-Core@arch=amd64",
        "oobeSystem/Microsoft-Windows-International-Core/InputLocale=de-DE",
        "oobeSystem/Microsoft-Windows-International-Core/SystemLocale=de-DE",
        "oobeSystem/Microsoft-Windows-International-Core/UserLocale=de-DE"}},
  };
  QSet<QString> all;
  WindowsAnswers every;
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    // Equality of sets fails on an extra line as well as on a missing one, so an option can't
    // quietly bring in another's part.
    EXPECT_EQ(readBack(answerFile(testCase.answers, windows11)), testCase.expected);
    // Lines that two options share, such as HideOnlineAccountScreens=true, count once in the
    // union.
    all.unite(testCase.expected);
  }
  // All options at once must give the union of their parts: shared components are merged and no
  // option pushes out another's values.
  every = {.noRequirements = true, .localAccount = QString("sam"), .noPrivacyQuestions = true, .locale = QString("de-DE")};
  EXPECT_EQ(readBack(answerFile(every, windows11)), all);
}

// A name is kept as typed, whatever it holds; a password only in the file's
// encoded form, never as typed.
TEST(AnswerFile, NamesRoundTripAndPasswordsAreNotPlain) {
  // Holds characters that XML must escape, both kinds of quotes, and letters outside ASCII, one
  // word of them written right to left.
  const QString name = QString::fromUtf8("Zoë & <Ümit> \"O'Brien\" محمد");
  WindowsAnswers answers{.localAccount = name, .password = "s3cr&t<"};
  const QByteArray file = answerFile(answers, windows11);
  EXPECT_TRUE(readBack(file).contains("oobeSystem/Microsoft-Windows-Shell-Setup/UserAccounts/LocalAccounts/LocalAccount/Name=" + name));
  // Looks only for the letters before the “&”. A search for the whole password would also miss a
  // plain one whose “&” had been escaped.
  EXPECT_FALSE(file.contains("s3cr"));
  EXPECT_TRUE(readBack(file).contains("oobeSystem/Microsoft-Windows-Shell-Setup/UserAccounts/LocalAccounts/LocalAccount/Password/PlainText=false"));
  // Ten characters make 20 bytes, low byte first, and so 28 characters of Base64. This is an
  // encoding only: anyone with the file can turn it back.
  EXPECT_EQ(encodedPassword("ab"), QString("YQBiAFAAYQBzAHMAdwBvAHIAZAA="));  // "abPassword" in UTF-16LE
  // Without one typed, no password element at all.
  answers.password.clear();
  EXPECT_FALSE(answerFile(answers, windows11).contains("<Password>"));
}

// Names Windows Setup refuses at the account's creation, after the stick is
// made, are known before: each with its rule.
TEST(AnswerFile, AccountNamesSetupWouldRefuse) {
  using P = AccountNameProblem;
  const struct {
    const char* name;
    std::optional<P> problem;
  } cases[] = {
      {"anna", std::nullopt}, {"  Jürgen Müller ", std::nullopt}, {"user.name-2", std::nullopt}, {"Zoë", std::nullopt},
      {"", P::empty}, {"   ", P::empty},
      {"abcdefghijklmnopqrstu", P::tooLong}, {"abcdefghijklmnopqrst", std::nullopt},
      {"Administrator", P::reserved}, {"guest", P::reserved}, {"DefaultAccount", P::reserved},
      {"a/b", P::character}, {"a\\b", P::character}, {"[x]", P::character}, {"a:b", P::character}, {"a;b", P::character},
      {"a|b", P::character}, {"a=b", P::character}, {"a,b", P::character}, {"a+b", P::character}, {"a*b", P::character},
      {"a?b", P::character}, {"<ab>", P::character}, {"\"ab\"", P::character}, {"a\tb", P::character},
      {"...", P::noLetters}, {". .", P::noLetters},
  };
  for (const auto& testCase : cases)
    EXPECT_EQ(accountNameProblem(QString::fromUtf8(testCase.name)), testCase.problem) << testCase.name;
}

// The file names the image's architecture; options that can't apply are refused.
TEST(AnswerFile, TheImageDecidesWhatFits) {
  const WindowsSetup arm{.setupImage = 2, .arch = WindowsSetup::Arch::arm64, .build = 26100};
  const WindowsSetup windows10{.setupImage = 2, .arch = WindowsSetup::Arch::amd64, .build = 19045};
  const WindowsSetup x86{.setupImage = 2, .arch = WindowsSetup::Arch::x86, .build = 19045};
  EXPECT_TRUE(readBack(answerFile({.noPrivacyQuestions = true}, arm)).contains("oobeSystem/Microsoft-Windows-Shell-Setup@arch=arm64"));
  EXPECT_EQ(misfit({.noRequirements = true}, arm), std::nullopt);
  // Build 19045 is refused where 26100 passes: the requirements and local account options need a
  // Windows 11 image, while skipping the privacy questions doesn't.
  EXPECT_EQ(misfit({.noRequirements = true}, windows10), AnswersMisfit::notWindows11);
  EXPECT_EQ(misfit({.localAccount = QString("sam")}, windows10), AnswersMisfit::notWindows11);
  EXPECT_EQ(misfit({.noPrivacyQuestions = true}, windows10), std::nullopt);
  // The architecture rules out even an option that any build would accept.
  EXPECT_EQ(misfit({.noPrivacyQuestions = true}, x86), AnswersMisfit::architecture);
  // With nothing asked for there is nothing to misfit, even on an architecture that has no answer
  // file.
  EXPECT_EQ(misfit({}, x86), std::nullopt);
}

// The boot.wim's own words: its XML (UTF-16 with a byte order mark) and boot index.
TEST(WimInfo, SetupImageArchitectureAndBuild) {
  // The two images differ in architecture and build, so a parser that mixed them up would fail.
  // The first has no MINOR element, which must not matter.
  const QString xml =
      "<WIM><IMAGE INDEX=\"1\"><NAME>Microsoft Windows PE (amd64)</NAME><WINDOWS><ARCH>9</ARCH><VERSION><MAJOR>10</MAJOR>"
      "<BUILD>22621</BUILD></VERSION></WINDOWS></IMAGE><IMAGE INDEX=\"2\"><NAME>Microsoft Windows Setup (arm64)</NAME>"
      "<WINDOWS><ARCH>12</ARCH><VERSION><MAJOR>10</MAJOR><MINOR>0</MINOR><BUILD>26100</BUILD></VERSION></WINDOWS></IMAGE></WIM>";
  QByteArray utf16("\xFF\xFE", 2);
  for (const QChar character : xml) {
    // Low byte first, as the FF FE mark announces: “<” (U+003C) becomes 3C 00.
    utf16.append(static_cast<char>(character.unicode() & 0xFF));
    utf16.append(static_cast<char>(character.unicode() >> 8));
  }
  EXPECT_EQ(parseWimXml(utf16, 2), (WindowsSetup{.setupImage = 2, .arch = WindowsSetup::Arch::arm64, .build = 26100}));
  EXPECT_EQ(parseWimXml(utf16, 1), (WindowsSetup{.setupImage = 1, .arch = WindowsSetup::Arch::amd64, .build = 22621}));
  // An index the XML doesn't list gives no result rather than the nearest image.
  EXPECT_EQ(parseWimXml(utf16, 3), std::nullopt);
  EXPECT_EQ(parseWimXml("garbage", 1), std::nullopt);
  EXPECT_EQ(parseBootIndex("Image Count:    2\nBoot Index:     2\nSize: 1\n"), 2);
  EXPECT_EQ(parseBootIndex("Image Count:    1\n"), std::nullopt);
}
