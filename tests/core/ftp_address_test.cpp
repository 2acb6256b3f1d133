#include "ftp/CertificateTrust.h"
#include "connect/UrlParser.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;

namespace {

struct UrlRow {
    int id;
    std::string_view text;
    bool parses;
    std::string_view user = {};
    std::string_view password = {};
    std::string_view host = {};
    uint16_t port = 0;
    bool explicitPort = false;
    std::string_view path = {};
};

constexpr bool kOk = true;
constexpr bool kFails = false;
constexpr bool kExplicit = true;
constexpr bool kDefault = false;

std::vector<UrlRow> UrlRows()
{
    return {
        {1, "ftp://getportnumber", kOk, "", "", "getportnumber", 21, kDefault, ""},
        {2, "ftp://host:21", kOk, "", "", "host", 21, kExplicit, ""},
        {3, "ftp://host:65535", kOk, "", "", "host", 65535, kExplicit, ""},
        {4, "ftp://user:p%40ss@host:2121/pub/x", kOk, "user", "p@ss", "host", 2121, kExplicit, "/pub/x"},
        // The last "@" before the host ends the user part.
        {5, "ftp://user:p@ss@host/", kOk, "user", "p@ss", "host", 21, kDefault, "/"},
        {6, "ftp://user@host", kOk, "user", "", "host", 21, kDefault, ""},
        {7, "ftp://user:a:b@host", kOk, "user", "a:b", "host", 21, kDefault, ""},
        {8, "ftp://%75ser:pass%zz%4@host", kOk, "user", "pass%zz%4", "host", 21, kDefault, ""},
        {9, "ftp://host/a@b/c%20d", kOk, "", "", "host", 21, kDefault, "/a@b/c%20d"},
        {10, "ftp://[::1]:2121/", kOk, "", "", "::1", 2121, kExplicit, "/"},
        {11, "ftp://u:p@[2001:db8::7]:990/x", kOk, "u", "p", "2001:db8::7", 990, kExplicit, "/x"},
        {12, "ftp://[fe80::1%eth0]:21", kOk, "", "", "fe80::1%eth0", 21, kExplicit, ""},
        // Failures.
        {13, "host", kFails},
        {14, "ftp://", kFails},
        {15, "ftp://user@", kFails},
        {16, "ftp://host:abc", kFails},
        {17, "ftp://host:65536", kFails},
        {18, "ftp://host:0", kFails},
        {19, "ftp://host:99999999999999999999999", kFails},
        {20, "http://host", kFails},
        {21, "ftp:/host", kFails},
        {22, "ftp://[::1", kFails},
        {23, "ftp://[host]", kFails},
        {24, "ftp://ho st", kFails},
        {25, "ftp://ho\x01st", kFails},
        {26, "ftp://ftp://host", kFails},
        // CR/LF/NUL would end an FTP command early.
        {27, "ftp://user%0d%0aDELE%20x:pw@host", kFails},
        {28, "ftp://user:pw%00@host", kFails},
        {29, "ftp://host/a\r\nDELE x", kFails},
        {30, "ftp://host/a\0b"sv, kFails},
    };
}

} // namespace

TEST(UrlParserTest, Table)
{
    for (const UrlRow& row : UrlRows()) {
        SCOPED_TRACE("row " + std::to_string(row.id) + ": " + std::string(row.text));
        const std::optional<ParsedUrl> url = ParseUrl(row.text);
        ASSERT_EQ(url.has_value(), row.parses);
        if (!url)
            continue;
        EXPECT_EQ(url->scheme, "ftp");
        EXPECT_EQ(url->user, row.user);
        EXPECT_EQ(url->password, row.password);
        EXPECT_EQ(url->host, row.host);
        EXPECT_EQ(url->port, row.port);
        EXPECT_EQ(url->hasExplicitPort, row.explicitPort);
        EXPECT_EQ(url->path, row.path);
    }
}

// Both TLS schemes mean explicit TLS on the usual port, and are kept as typed.
TEST(UrlParserTest, SiteAddressAddsTheSchemeOnlyWhenNeeded)
{
    struct Case {
        std::string_view text;
        bool parses;
        std::string_view normalized;
        std::string_view host;
        uint16_t port;
        std::string_view scheme = "ftp";
    };
    const Case cases[] = {
        {"FTP://Host:2121", true, "FTP://Host:2121", "Host", 2121},
        {"host", true, "ftp://host", "host", 21},
        {"user:pw@host:2121/pub", true, "ftp://user:pw@host:2121/pub", "host", 2121},
        {"[::1]:2121", true, "ftp://[::1]:2121", "::1", 2121},
        {"ftpes://host", true, "ftpes://host", "host", 21, "ftpes"},
        {"ftps://host", true, "ftps://host", "host", 21, "ftps"},
        {"FTPS://u:p@host:2121/pub", true, "FTPS://u:p@host:2121/pub", "host", 2121, "ftps"},
        {"SFTP://me@host/home/me", true, "SFTP://me@host/home/me", "host", 22, "sftp"},
        {"sftp://host:2222", true, "sftp://host:2222", "host", 2222, "sftp"},
        {"http://host", false, "ftp://http://host", "", 0},
        {"ftp:/host", false, "ftp://ftp:/host", "", 0},
        {"ftpes:/host", false, "ftp://ftpes:/host", "", 0},
        {"", false, "ftp://", "", 0},
        {" host", false, "ftp:// host", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        std::string normalized = "stale";
        const std::optional<ParsedUrl> url = ParseSiteAddress(c.text, &normalized);
        ASSERT_EQ(url.has_value(), c.parses);
        EXPECT_EQ(normalized, c.normalized);
        if (url) {
            EXPECT_EQ(url->host, c.host);
            EXPECT_EQ(url->port, c.port);
            EXPECT_EQ(url->scheme, c.scheme);
            EXPECT_EQ(url->IsEncrypted(), c.scheme != "ftp");
        }
    }
    // A login is cut out of an address by the parser's rule: the last "@" before the path.
    EXPECT_EQ(AddressWithoutUserInfo("FTPS://u:p@ss@host:2121/pub@x"), "FTPS://host:2121/pub@x");
    EXPECT_EQ(AddressWithoutUserInfo("ftp://host/a@b"), "ftp://host/a@b");
}

// A program argument is a link exactly when the parser takes it; the rest
// are site list files.
TEST(LinkAddressTest, LinksNameASiteAndItsFoldersFilesDoNot)
{
    EXPECT_TRUE(IsSiteLink("FTPES://u:p@[::1]:2121/a"));
    for (const char* file : {"sites.dat", "/tmp/ftp:x", "http://host/", "ftp://bad host/", ""})
        EXPECT_FALSE(IsSiteLink(file)) << file;
    EXPECT_EQ(LinkSiteAddress("FTPES://u:p@[::1]:2121/a/b"), "FTPES://[::1]:2121");
    EXPECT_EQ(LinkSiteAddress("ftp://host"), "ftp://host");
    using Names = std::vector<std::string>;
    EXPECT_EQ(LinkFolderNames("/pub//a%20b/./c/../d/"), (Names{"pub", "a b", "d"}));
    EXPECT_EQ(LinkFolderNames("/../x/a%2Fb/y"), (Names{"x"}));
    EXPECT_EQ(LinkFolderNames("/a%00/b"), Names{});
    EXPECT_EQ(LinkFolderNames(std::string(1000, '/') + "x/" + std::string(200, 'y')), (Names{"x", std::string(200, 'y')}));
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "/d";
    EXPECT_EQ(LinkFolderNames(deep).size(), kMaxLinkFolders);
}

// The file of certificates trusted always, one line per server.
TEST(TrustedCertificatesTest, OneLinePerServerReplacedAsAWhole)
{
    TempDir folder;
    const std::string path = folder.File("trusted.txt");
    const CTrustedCertificates store(path);
    EXPECT_EQ(store.Find("a:21"), "");
    std::string error;
    ASSERT_TRUE(store.Store(CertificateHostPort("a", 21), "AA:01", error)) << error;
    ASSERT_TRUE(store.Store(CertificateHostPort("::1", 990), "BB:02", error)) << error;
    ASSERT_TRUE(store.Store("a:21", "CC:03", error)) << error;
    EXPECT_EQ(ReadWholeFile(path), "[::1]:990 BB:02\na:21 CC:03\n");
    EXPECT_EQ(store.Find("a:21"), "CC:03");
    EXPECT_EQ(store.Find("a:2121"), "");

    // A file that cannot be read is never replaced by a shorter one.
    const CTrustedCertificates folderAsFile(folder.Path());
    EXPECT_FALSE(folderAsFile.Store("a:21", "DD:04", error));
    EXPECT_FALSE(error.empty());
}
