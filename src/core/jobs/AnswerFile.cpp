// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/AnswerFile.h"

#include <QXmlStreamWriter>

#include <algorithm>

namespace quorvel {

namespace {

// Writes the XML answer file that lets Windows Setup run without asking, from the user's answers
// and the facts about the Setup image. `misfit` tells whether the answers suit that image;
// `answerFile` doesn't ask it, so a caller has to do so first. `answerFile` then goes through
// three passes in order, windowsPE, specialize and oobeSystem, and leaves out a pass that no
// answer needs. The helpers write into the same XML writer, so the elements they open and close
// must nest with those of their caller.
const QString unattendNamespace = QStringLiteral("urn:schemas-microsoft-com:unattend");
// Qualifies the `action` attributes. It is declared at the root with the prefix "wcm", so they
// come out as `wcm:action`.
const QString wcmNamespace = QStringLiteral("http://schemas.microsoft.com/WMIConfig/2002/State");

// One `<component>` of a pass, for this architecture.
void beginComponent(QXmlStreamWriter& xml, const QString& name, const WindowsSetup& setup) {
  // The element is left open: the caller writes the settings into it and then ends it.
  xml.writeStartElement(QStringLiteral("component"));
  xml.writeAttribute(QStringLiteral("name"), name);
  xml.writeAttribute(QStringLiteral("processorArchitecture"), toText(setup.arch));
  xml.writeAttribute(QStringLiteral("publicKeyToken"), QStringLiteral("31bf3856ad364e35"));
  xml.writeAttribute(QStringLiteral("language"), QStringLiteral("neutral"));
  xml.writeAttribute(QStringLiteral("versionScope"), QStringLiteral("nonSxS"));
}

// Commands run in order, each a registry value Setup reads.
void runSynchronous(QXmlStreamWriter& xml, const QString& element, const QString& commandElement, const QStringList& commands) {
  xml.writeStartElement(element);
  int order = 0;
  for (const QString& command : commands) {
    xml.writeStartElement(commandElement);
    xml.writeAttribute(wcmNamespace, QStringLiteral("action"), QStringLiteral("add"));
    // Counted from 1, so three commands get 1, 2 and 3 in the order of the list.
    xml.writeTextElement(QStringLiteral("Order"), QString::number(++order));
    xml.writeTextElement(QStringLiteral("Path"), command);
    xml.writeEndElement();
  }
  xml.writeEndElement();
}

// One name such as "de-DE" serves as keyboard, system and user locale. The component's name is
// passed in because windowsPE and oobeSystem use different ones.
void international(QXmlStreamWriter& xml, const QString& component, const QString& locale, const WindowsSetup& setup) {
  beginComponent(xml, component, setup);
  xml.writeTextElement(QStringLiteral("InputLocale"), locale);
  xml.writeTextElement(QStringLiteral("SystemLocale"), locale);
  xml.writeTextElement(QStringLiteral("UserLocale"), locale);
  xml.writeEndElement();
}

}  // namespace

// No answers fit every image. The architecture is looked at first, so an x86 image of Windows 10
// is reported as `architecture` even when a Windows 11 option is set too. The locale and the
// privacy answer alone also fit builds below 22000.
std::optional<AnswersMisfit> misfit(const WindowsAnswers& answers, const WindowsSetup& setup) {
  if (!answers.any()) return std::nullopt;
  if (setup.arch != WindowsSetup::Arch::amd64 && setup.arch != WindowsSetup::Arch::arm64) return AnswersMisfit::architecture;
  // Only Windows 11's Setup has the checks (and the network wall) these lift.
  if ((answers.noRequirements || answers.localAccount) && !setup.isWindows11()) return AnswersMisfit::notWindows11;
  return std::nullopt;
}

std::optional<AccountNameProblem> accountNameProblem(const QString& typed) {
  const QString name = typed.trimmed();
  if (name.isEmpty()) return AccountNameProblem::empty;
  if (name.size() > 20) return AccountNameProblem::tooLong;
  // Setup creates these itself; an answer that names one fails the account's creation.
  for (const char* kept : {"Administrator", "Guest", "DefaultAccount", "WDAGUtilityAccount", "defaultuser0", "None"}) {
    if (name.compare(QLatin1String(kept), Qt::CaseInsensitive) == 0) return AccountNameProblem::reserved;
  }
  for (const QChar character : name) {
    if (character.unicode() < 0x20 || QStringView(forbiddenInAccountNames).contains(character)) return AccountNameProblem::character;
  }
  if (std::all_of(name.begin(), name.end(), [](QChar character) { return character == u'.' || character.isSpace(); }))
    return AccountNameProblem::noLetters;
  return std::nullopt;
}

// Takes the text by UTF-16 units, low byte first, so a character beyond U+FFFF goes in as its two
// surrogates. The password "a" gives 61 00 and then the 16 bytes of "Password": 18 bytes, or 24
// characters of base64.
QString encodedPassword(const QString& password) {
  const QString salted = password + QStringLiteral("Password");
  QByteArray bytes;
  for (const QChar character : salted) {
    bytes.append(static_cast<char>(character.unicode() & 0xFF));
    bytes.append(static_cast<char>(character.unicode() >> 8));
  }
  return QString::fromLatin1(bytes.toBase64());
}

// Takes it that the architecture has a name: for `other`, `toText` gives an empty text, which
// would land in each component. Without any answers only the empty root element is written.
QByteArray answerFile(const WindowsAnswers& answers, const WindowsSetup& setup) {
  QByteArray out;
  QXmlStreamWriter xml(&out);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  // Both namespaces have to be given before the root element starts, as the writer attaches them
  // to the next element it opens.
  xml.writeDefaultNamespace(unattendNamespace);
  xml.writeNamespace(wcmNamespace, QStringLiteral("wcm"));
  xml.writeStartElement(unattendNamespace, QStringLiteral("unattend"));

  // windowsPE: Setup's own checks are read from LabConfig before it looks at the PC.
  if (answers.noRequirements || answers.locale) {
    xml.writeStartElement(QStringLiteral("settings"));
    xml.writeAttribute(QStringLiteral("pass"), QStringLiteral("windowsPE"));
    // This component covers Setup's own environment only; the installed Windows gets the same
    // locale again in the oobeSystem pass.
    if (answers.locale) international(xml, QStringLiteral("Microsoft-Windows-International-Core-WinPE"), *answers.locale, setup);
    if (answers.noRequirements) {
      beginComponent(xml, QStringLiteral("Microsoft-Windows-Setup"), setup);
      QStringList commands;
      // Each name becomes a command of its own, setting a DWORD of that name to 1. `/f` overwrites
      // without a prompt, which nobody would be there to answer.
      for (const char* check : {"BypassTPMCheck", "BypassSecureBootCheck", "BypassRAMCheck"})
        commands << QStringLiteral("reg add HKLM\\SYSTEM\\Setup\\LabConfig /v %1 /t REG_DWORD /d 1 /f").arg(QLatin1String(check));
      runSynchronous(xml, QStringLiteral("RunSynchronous"), QStringLiteral("RunSynchronousCommand"), commands);
      xml.writeEndElement();
    }
    xml.writeEndElement();
  }

  // specialize: the out-of-box experience lets a local account through without a network.
  if (answers.localAccount) {
    xml.writeStartElement(QStringLiteral("settings"));
    xml.writeAttribute(QStringLiteral("pass"), QStringLiteral("specialize"));
    beginComponent(xml, QStringLiteral("Microsoft-Windows-Deployment"), setup);
    runSynchronous(xml, QStringLiteral("RunSynchronous"), QStringLiteral("RunSynchronousCommand"),
                   {QStringLiteral("reg add HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\OOBE /v BypassNRO /t REG_DWORD /d 1 /f")});
    xml.writeEndElement();
    xml.writeEndElement();
  }

  // The condition names each answer that writes something below, so the pass never comes out
  // empty. A new setting for this pass has to be added here as well.
  if (answers.localAccount || answers.noPrivacyQuestions || answers.locale) {
    xml.writeStartElement(QStringLiteral("settings"));
    xml.writeAttribute(QStringLiteral("pass"), QStringLiteral("oobeSystem"));
    if (answers.locale) international(xml, QStringLiteral("Microsoft-Windows-International-Core"), *answers.locale, setup);
    // The locale alone needs no Shell-Setup component, so it is left out then.
    if (answers.localAccount || answers.noPrivacyQuestions) {
      beginComponent(xml, QStringLiteral("Microsoft-Windows-Shell-Setup"), setup);
      xml.writeStartElement(QStringLiteral("OOBE"));
      if (answers.localAccount || answers.noPrivacyQuestions)
        xml.writeTextElement(QStringLiteral("HideOnlineAccountScreens"), QStringLiteral("true"));
      if (answers.noPrivacyQuestions) {
        // 3: the privacy settings off, without asking.
        xml.writeTextElement(QStringLiteral("ProtectYourPC"), QStringLiteral("3"));
      }
      xml.writeEndElement();
      if (answers.localAccount) {
        xml.writeStartElement(QStringLiteral("UserAccounts"));
        xml.writeStartElement(QStringLiteral("LocalAccounts"));
        xml.writeStartElement(QStringLiteral("LocalAccount"));
        xml.writeAttribute(wcmNamespace, QStringLiteral("action"), QStringLiteral("add"));
        // The writer escapes the text, so a name with "&" or "<" still gives well-formed XML.
        xml.writeTextElement(QStringLiteral("Name"), *answers.localAccount);
        xml.writeTextElement(QStringLiteral("Group"), QStringLiteral("Administrators"));
        // No password typed: none is stored, and Windows asks for none.
        if (!answers.password.isEmpty()) {
          // Kept in the answer file's own encoded form, not as plain text.
          xml.writeStartElement(QStringLiteral("Password"));
          xml.writeTextElement(QStringLiteral("Value"), encodedPassword(answers.password));
          // Tells Setup that `Value` is in the encoded form; it has to change together with the
          // line above.
          xml.writeTextElement(QStringLiteral("PlainText"), QStringLiteral("false"));
          xml.writeEndElement();
        }
        // An end closes the innermost open element: here LocalAccount, then LocalAccounts, then
        // UserAccounts.
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndElement();
      }
      xml.writeEndElement();
    }
    xml.writeEndElement();
  }

  xml.writeEndElement();
  xml.writeEndDocument();
  return out;
}

QString answerLocaleOf(const QLocale& locale) { return locale.name().replace(u'_', u'-'); }

}  // namespace quorvel
