#include "netclient/http_request.h"

#include <gtest/gtest.h>

#include <string>

namespace netclient {
namespace {

TEST(HttpRequest, IsTheExactRangedGetAlsoAtOffsetZero) {
    HttpRequestParts parts;
    parts.target = "/pub/file.exe?x=1";
    parts.host = "updates.example";
    EXPECT_EQ(BuildHttpRequest(parts),
              "GET /pub/file.exe?x=1 HTTP/1.1\r\n"
              "User-Agent: QOR\r\n"
              "Host: updates.example\r\n"
              "Connection: Keep-Active\r\n"
              "Accept: */*\r\n"
              "Pragma: no-cache\r\n"
              "Cache-Control: no-cache\r\n"
              "Range: bytes=0-\r\n"
              "\r\n");
}

TEST(HttpRequest, CarriesLargeOffsetsRefererAndAuthorizationBeforeTheEmptyLine) {
    HttpRequestParts parts;
    parts.target = "http://h/f";
    parts.host = "h";
    parts.offset = 5000000000ull;
    parts.referer = "http://first/f";
    parts.authorization = "Authorization: Basic eDp5\r\n";
    std::string request = BuildHttpRequest(parts);
    EXPECT_NE(request.find("Range: bytes=5000000000-\r\nReferer: http://first/f\r\n"
                           "Authorization: Basic eDp5\r\n\r\n"),
              std::string::npos);
    EXPECT_EQ(request.compare(0, 25, "GET http://h/f HTTP/1.1\r\n"), 0);
}

TEST(HttpRequest, ConnectNamesTheTunnelsEndWithOnlyTheProxysCredentials) {
    EXPECT_EQ(BuildConnectRequest("updates.example", 443, std::string()),
              "CONNECT updates.example:443 HTTP/1.1\r\n"
              "Host: updates.example:443\r\n"
              "User-Agent: QOR\r\n"
              "\r\n");
    EXPECT_EQ(BuildConnectRequest("h", 8443, "Proxy-Authorization: Basic eDp5\r\n"),
              "CONNECT h:8443 HTTP/1.1\r\nHost: h:8443\r\nUser-Agent: QOR\r\n"
              "Proxy-Authorization: Basic eDp5\r\n\r\n");
}

TEST(BasicAuthorization, EncodesUserColonPassword) {
    std::string line;
    ASSERT_TRUE(BasicAuthorizationLine("Aladdin", "open sesame", false, line));
    EXPECT_EQ(line, "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n");
    ASSERT_TRUE(BasicAuthorizationLine("", "", true, line));
    EXPECT_EQ(line, "Proxy-Authorization: Basic Og==\r\n");
}

TEST(BasicAuthorization, RefusesCredentialsBeyondTheLimit) {
    std::string line;
    EXPECT_TRUE(BasicAuthorizationLine(std::string(767, 'u'), "", false, line));  // 1024 chars
    EXPECT_FALSE(BasicAuthorizationLine(std::string(768, 'u'), "", false, line));
}

}  // namespace
}  // namespace netclient
