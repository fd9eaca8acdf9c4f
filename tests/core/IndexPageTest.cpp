// SPDX-License-Identifier: GPL-3.0-or-later
// The files a web server's directory index links to, from pages written as
// Apache, nginx and lighttpd write them, and from the odd page besides.
#include "core/downloads/IndexPage.h"

#include "RecordingScript.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

QByteArray fixture(const QString& name) {
  QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/fixtures/index-pages/") + name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(IndexPage, ServersIndexes) {
  const struct {
    const char* fixture;
    QStringList files;
  } cases[] = {
      // The table Apache makes: sort links, the parent, a folder left out;
      // "./" before a name with a colon; entities in the href.
      {"apache-table.html",
       {"MD5SUMS", "MD5SUMS.sign", "SHA512SUMS", "SHA512SUMS.sign", "debian-12.5.0-amd64-netinst.iso",
        "debian-edu-12.5.0-amd64-netinst.iso", "release notes & errata.txt", "mini:arm64.img"}},
      // Apache's older <pre> form, icons linked to the file too: each name once.
      {"apache-fancy.html",
       {"openSUSE-Tumbleweed-DVD-x86_64-Current.iso", "openSUSE-Tumbleweed-DVD-x86_64-Current.iso.sha256",
        "openSUSE-Tumbleweed-DVD-x86_64-Current.iso.sha256.asc", QString::fromUtf8("café-Live.iso")}},
      // nginx cuts long names short in the text, never in the href.
      {"nginx.html",
       {"Fedora-Workstation-40-1.14-x86_64-CHECKSUM", "Fedora-Workstation-Live-x86_64-40-1.14.iso",
        "Fedora-Workstation-Live-x86_64-40-1.14-with-a-very-long-name.iso", "what?#100%.txt"}},
      // lighttpd: hidden folders, a sorting script that writes links of its own.
      {"lighttpd.html", {"SHA256SUMS", "SHA256SUMS.gpg", "ubuntu-24.04-desktop-amd64.iso", "ubuntu-24.04-desktop-amd64.list"}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.fixture);
    const QByteArray page = fixture(testCase.fixture);
    ASSERT_FALSE(page.isEmpty());
    EXPECT_EQ(filesListed(page), testCase.files);
  }
}

TEST(IndexPage, OnlyFilesOfTheSameFolder) {
  const struct {
    const char* html;
    QStringList files;
  } cases[] = {
      {"", {}},
      {"not a page at all \x01\x02\xff", {}},
      {"<A HREF='Upper.iso'>x</A> <a\nclass=x\n href=bare.iso>y</a> <a href = \" spaced.iso \">z</a>",
       {"Upper.iso", "bare.iso", "spaced.iso"}},
      // Links elsewhere: other folders, other sites, queries, fragments, schemes.
      {"<a href=\"/abs.iso\"></a><a href=\"sub/x.iso\"></a><a href=\"../up.iso\"></a><a href=\"https://else/x.iso\"></a>"
       "<a href=\"//else/x.iso\"></a><a href=\"mailto:root@example.org\"></a><a href=\"x.iso?raw\"></a>"
       "<a href=\"#top\"></a><a href=\"x.iso#here\"></a><a href=\"javascript:go()\"></a><a href=\".\"></a><a href=\"..\"></a>",
       {}},
      // Encoded ways to another folder, or to bytes no file name holds.
      {"<a href=\"a%2Fb.iso\"></a><a href=\"a&#47;b.iso\"></a><a href=\"%2E%2E\"></a><a href=\"nul%00.iso\"></a>"
       "<a href=\"a%5Cb.iso\"></a><a href=\"a\\b.iso\"></a>",
       {"a\\b.iso"}},
      // Not links: other tags, anchors without href, commented-out links, styles.
      {"<abbr href=\"abbr.iso\"></abbr><area href=\"area.iso\"><a name=\"top\"></a><!-- <a href=\"hidden.iso\"> -->"
       "<style>a[href=\"<a href='styled.iso'>\"] {}</style><a href=\"kept.iso\" href=\"second.iso\">",
       {"kept.iso"}},
      // Entities and percent-encoding, each decoded once.
      {"<a href=\"a&amp;b.iso\"></a><a href=\"%26amp%3B.iso\"></a><a href=\"&#x41;&#66;.iso\"></a><a href=\"100%25.iso\"></a>"
       "<a href=\"&bogus;.iso\"></a>",
       {"a&b.iso", "&amp;.iso", "AB.iso", "100%.iso", "&bogus;.iso"}},
      // The page ends inside a tag or a comment.
      {"<a href=\"first.iso\"></a><a href=\"cut", {"first.iso"}},
      {"<a href=\"first.iso\"></a><!-- <a href=\"x.iso\">", {"first.iso"}},
      {"<a href=\"first.iso\"></a><script>var a = '<a href=\"x.iso\">'", {"first.iso"}},
      {"<a", {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.html);
    EXPECT_EQ(filesListed(QByteArrayView(testCase.html)), testCase.files);
  }
}

// A publisher's folder of releases, one subfolder each (as releases.ubuntu.com
// serves it): the subfolders by name, not the files, another site's, the parent.
TEST(IndexPage, ReleasesFolders) {
  EXPECT_EQ(foldersListed(fixture("apache-releases.html")), (QStringList{".pool", "22.04", "24.04", "24.04.3", "26.04", "noble"}));
  EXPECT_EQ(foldersListed(fixture("apache-table.html")), QStringList{"jigdo-cd"});
  EXPECT_EQ(filesListed(fixture("apache-releases.html")), QStringList{"HEADER.html"});
}
