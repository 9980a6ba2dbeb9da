// HttpTransfer against nginx, squid, dante and the scripted server that the
// harness runs on 127.0.0.1.
#include "netclient/http_transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "netclient/ftp_transfer.h"
#include "netclient/url.h"
#include "tests/netclient/peer_config.h"
#include "win/unique_handle.h"

namespace netclient {
namespace {

using netclient_tests::Fetch;
using netclient_tests::FetchResult;
using netclient_tests::Pattern;
using netclient_tests::kQuickEnoughMs;
using netclient_tests::kShortTimeoutMs;

class HttpPeers : public netclient_tests::PeerTest {
protected:
    FetchResult Get(const TransferSettings& settings, uint64_t offset = 0,
                    size_t limit = SIZE_MAX) {
        HttpTransfer transfer(settings);
        return Fetch(transfer, offset, limit);
    }
};

// ---------------------------------------------------------------- nginx

TEST_F(HttpPeers, DownloadsAWholeFileWithItsLengthAndTime) {
    HttpTransfer transfer(Settings(peers_.HttpUrl("nginx", "/files/medium.bin")));
    FetchResult result = Fetch(transfer, 0);
    ASSERT_EQ(result.open, kOpened);
    EXPECT_EQ(result.data, peers_.ServedFile("medium.bin"));
    EXPECT_EQ(transfer.RemoteLength(), 1048576u);
    EXPECT_TRUE(transfer.OffsetHonoured());

    EXPECT_TRUE(netclient_tests::SameTime(transfer.RemoteTime(), peers_.ServedFileTime("medium.bin")));
}

TEST_F(HttpPeers, ThreeRangesMakeTheFileByteForByte) {
    std::string source = peers_.ServedFile("medium.bin");
    const uint64_t cuts[] = {0, 393216, 786432, source.size()};
    std::string joined;
    for (int i = 0; i < 3; ++i) {
        HttpTransfer transfer(Settings(peers_.HttpUrl("nginx", "/files/medium.bin")));
        FetchResult part = Fetch(transfer, cuts[i], static_cast<size_t>(cuts[i + 1] - cuts[i]));
        ASSERT_EQ(part.open, kOpened);
        EXPECT_TRUE(transfer.OffsetHonoured());
        EXPECT_EQ(transfer.RemoteLength(), source.size());
        joined += part.data;
    }
    EXPECT_EQ(joined, source);
}

TEST_F(HttpPeers, SendsTheRangeLineAlsoAtOffsetZero) {
    FetchResult result = Get(Settings(peers_.HttpUrl("nginx", "/conn-info")));
    ASSERT_EQ(result.open, kOpened);
    EXPECT_NE(result.data.find("range=bytes=0- agent=QOR"), std::string::npos) << result.data;
}

TEST_F(HttpPeers, ALocationThatIgnoresRangesGivesTheWholeFileFromZero) {
    HttpTransfer transfer(Settings(peers_.HttpUrl("nginx", "/norange/small.bin")));
    FetchResult result = Fetch(transfer, 40000);
    ASSERT_EQ(result.open, kOpened);
    EXPECT_FALSE(transfer.OffsetHonoured());
    EXPECT_EQ(transfer.RemoteLength(), 100000u);
    EXPECT_EQ(result.data, peers_.ServedFile("small.bin"));
}

TEST_F(HttpPeers, ReadsAnRfc1123LastModified) {
    HttpTransfer transfer(Settings(peers_.HttpUrl("nginx", "/dated/small.bin")));
    ASSERT_EQ(transfer.Open(0), kOpened);
    EXPECT_TRUE(netclient_tests::SameTime(transfer.RemoteTime(),
                                          netclient_tests::FileTimeOf(1994, 11, 6, 8, 49, 37)));
}

TEST_F(HttpPeers, RedirectToAnotherPortOpensANewConnectionWithReferer) {
    std::string first = peers_.HttpUrl("nginx", "/redirect/other-port");
    HttpTransfer transfer(Settings(first));
    FetchResult result = Fetch(transfer, 0);
    ASSERT_EQ(result.open, kOpened);
    EXPECT_EQ(transfer.Url(), peers_.HttpUrl("nginx2", "/conn-info"));
    EXPECT_EQ(transfer.Referer(), first);
    EXPECT_NE(result.data.find("requests=1 referer=" + first + " "), std::string::npos)
        << result.data;
}

TEST_F(HttpPeers, RedirectToTheSameHostReusesTheConnection) {
    FetchResult result = Get(Settings(peers_.HttpUrl("nginx", "/redirect/same-host")));
    ASSERT_EQ(result.open, kOpened);
    EXPECT_NE(result.data.find("requests=2 "), std::string::npos) << result.data;
}

TEST_F(HttpPeers, RelativeRedirectsComeBackForANewClient) {
    struct Case {
        const char* path;
        const char* target;
    } cases[] = {{"/a/b/c.bin", "/a/files/small.bin"},
                 {"/redirect/rooted", "/files/small.bin"},
                 {"/redirect/mixed", "/Mixed/Case.bin"}};  // letter case kept
    for (const Case& c : cases) {
        HttpTransfer transfer(Settings(peers_.HttpUrl("nginx", c.path)));
        ASSERT_EQ(transfer.Open(0), kRedirected) << c.path;
        ASSERT_EQ(transfer.Url(), peers_.HttpUrl("nginx", c.target));
        FetchResult result = Get(Settings(transfer.Url()));
        ASSERT_EQ(result.open, kOpened) << c.target;
        EXPECT_EQ(result.data, peers_.ServedFile("small.bin"));
    }
}

TEST_F(HttpPeers, RedirectToFtpComesBackForAnFtpClient) {
    HttpTransfer transfer(Settings(peers_.HttpUrl("nginx", "/redirect/ftp")));
    ASSERT_EQ(transfer.Open(0), kRedirected);
    ASSERT_EQ(GetUrlKind(transfer.Url()), kUrlFtp);
    FtpTransfer ftp(Settings(transfer.Url()));
    FetchResult result = Fetch(ftp, 0);
    ASSERT_EQ(result.open, kOpened);
    EXPECT_EQ(result.data, peers_.ServedFile("small.bin"));
}

TEST_F(HttpPeers, DisabledRedirectsEndTheOpenWithRefusal) {
    TransferSettings settings = Settings(peers_.HttpUrl("nginx", "/redirect/permanent"));
    settings.enableRedirect = false;
    HttpTransfer transfer(settings);
    EXPECT_EQ(transfer.Open(0), kRefused);
    EXPECT_EQ(transfer.Url(), peers_.HttpUrl("nginx", "/files/small.bin"));
}

TEST_F(HttpPeers, BasicAuthToTheServerFromJobOrUrlCredentials) {
    TransferSettings job = Settings(peers_.HttpUrl("nginx", "/auth/small.bin"));
    job.userName = "webuser";
    job.password = "webpass";
    FetchResult result = Get(job);
    ASSERT_EQ(result.open, kOpened);
    EXPECT_EQ(result.data, peers_.ServedFile("small.bin"));

    TransferSettings fromUrl = Settings("http://webuser:webpass@127.0.0.1:" +
                                        std::to_string(peers_.Port("nginx")) + "/auth/small.bin");
    fromUrl.userName = "someone";
    fromUrl.password = "wrong";
    EXPECT_EQ(Get(fromUrl).open, kOpened);

    job.password = "wrong";
    EXPECT_EQ(Get(job).open, kOpenFailed);
    EXPECT_EQ(Get(Settings(peers_.HttpUrl("nginx", "/auth/small.bin"))).open, kOpenFailed);
}

TEST_F(HttpPeers, ARedirectToAProtectedPathAuthenticatesThere) {
    TransferSettings settings = Settings(peers_.HttpUrl("nginx", "/redirect/auth"));
    settings.userName = "webuser";
    settings.password = "webpass";
    FetchResult result = Get(settings);
    ASSERT_EQ(result.open, kOpened);
    EXPECT_EQ(result.data, peers_.ServedFile("small.bin"));
}

// ---------------------------------------------------------------- scripted server

TEST_F(HttpPeers, SendsExactlyTheDefinedRequestAndNoCredentialsUnasked) {
    TransferSettings settings = Settings(peers_.HttpUrl("script_http", "/echo"));
    settings.userName = "never";
    settings.password = "sent";
    FetchResult result = Get(settings);
    ASSERT_EQ(result.open, kOpened);
    EXPECT_EQ(result.data,
              "GET /echo HTTP/1.1\r\nUser-Agent: QOR\r\nHost: 127.0.0.1\r\n"
              "Connection: Keep-Active\r\nAccept: */*\r\nPragma: no-cache\r\n"
              "Cache-Control: no-cache\r\nRange: bytes=0-\r\n\r\n");
}

TEST_F(HttpPeers, HeadsSplitInterimOrAtTheLimitStillOpen) {
    for (const char* path : {"/split-head", "/continue", "/continue-split", "/head-at-limit"}) {
        FetchResult result = Get(Settings(peers_.HttpUrl("script_http", path)));
        ASSERT_EQ(result.open, kOpened) << path;
        EXPECT_EQ(result.data, Pattern(1000, 7)) << path;
    }
}

TEST_F(HttpPeers, MalformedOrUnsupportedAnswersFailTheOpen) {
    for (const char* path : {"/big-head", "/interim-flood", "/chunked", "/digest", "/always-401",
                             "/redirect-loop", "/garbage", "/status-zero", "/missing"}) {
        TransferSettings settings = Settings(peers_.HttpUrl("script_http", path));
        settings.userName = "user";
        settings.password = "password";
        HttpTransfer transfer(settings);
        EXPECT_EQ(transfer.Open(0), kOpenFailed) << path;
        size_t bytes = 0;
        char buffer[16];
        EXPECT_FALSE(transfer.Read(buffer, sizeof(buffer), bytes)) << path;
    }
}

TEST_F(HttpPeers, LineBreaksInAUrlNeverReachTheWire) {
    for (const char* breakIn : {"%0D%0A", "\r\n"}) {
        HttpTransfer transfer(Settings(
            peers_.HttpUrl("script_http", std::string("/echo") + breakIn + "X-Injected:%201")));
        EXPECT_EQ(transfer.Open(0), kOpenFailed) << transfer.Url();
        FtpTransfer ftp(Settings(
            peers_.FtpUrl("script_ftp", std::string("/pub/small.bin") + breakIn + "NOOP")));
        EXPECT_EQ(ftp.Open(0), kOpenFailed);
    }
}

TEST_F(HttpPeers, ARangeAnsweredForAnotherOffsetIsRefused) {
    EXPECT_EQ(Get(Settings(peers_.HttpUrl("script_http", "/wrong-range")), 500).open, kOpenFailed);
    EXPECT_EQ(Get(Settings(peers_.HttpUrl("script_http", "/wrong-range")), 0).open, kOpened);
}

TEST_F(HttpPeers, ContentLocationIsNotTakenForLocation) {
    HttpTransfer transfer(Settings(peers_.HttpUrl("script_http", "/content-location")));
    ASSERT_EQ(transfer.Open(0), kOpened);
    EXPECT_EQ(transfer.Url(), peers_.HttpUrl("script_http", "/echo"));
}

TEST_F(HttpPeers, AnswerWithoutLengthIsReadToTheClose) {
    HttpTransfer transfer(Settings(peers_.HttpUrl("script_http", "/no-length")));
    FetchResult result = Fetch(transfer, 0);
    ASSERT_EQ(result.open, kOpened);
    EXPECT_EQ(transfer.RemoteLength(), 0u);
    EXPECT_EQ(result.data, Pattern(1000, 7));
}

TEST_F(HttpPeers, ConnectionClosedMidBodyEndsTheReadAndResumes) {
    std::string url = peers_.HttpUrl("script_http", "/close-mid");
    FetchResult first = Get(Settings(url));
    ASSERT_EQ(first.open, kOpened);
    EXPECT_TRUE(first.endedBeforeLimit);
    ASSERT_EQ(first.data.size(), 50000u);
    FetchResult rest = Get(Settings(url), first.data.size());
    ASSERT_EQ(rest.open, kOpened);
    EXPECT_EQ(first.data + rest.data, Pattern(100000, 13));
}

TEST_F(HttpPeers, AServerThatNeverAnswersTimesOut) {
    TransferSettings settings = Settings(peers_.HttpUrl("script_http", "/silent"));
    settings.timeoutMs = kShortTimeoutMs;
    DWORD start = ::GetTickCount();
    EXPECT_EQ(Get(settings).open, kOpenFailed);
    DWORD elapsed = ::GetTickCount() - start;
    EXPECT_GE(elapsed, kShortTimeoutMs - 100);
    EXPECT_LT(elapsed, kQuickEnoughMs);
}

TEST_F(HttpPeers, TheStopEventEndsEveryWaitAtOnce) {
    for (const char* path : {"/silent", "/silent-body"}) {
        ::ResetEvent(stop_.Get());
        TransferSettings settings = Settings(peers_.HttpUrl("script_http", path));
        settings.timeoutMs = 600000;
        std::thread stopper([this] {
            ::Sleep(300);
            ::SetEvent(stop_.Get());
        });
        DWORD start = ::GetTickCount();
        FetchResult result = Get(settings);
        DWORD elapsed = ::GetTickCount() - start;
        stopper.join();
        if (std::string(path) == "/silent") {
            EXPECT_EQ(result.open, kOpenFailed);
        } else {
            EXPECT_EQ(result.open, kOpened);
            EXPECT_EQ(result.data.size(), 10u);
            EXPECT_TRUE(result.endedBeforeLimit);
        }
        EXPECT_LT(elapsed, kQuickEnoughMs) << path;
    }
}

TEST_F(HttpPeers, UnreachableServersFailTheOpen) {
    EXPECT_EQ(Get(Settings("http://127.0.0.1:1/x")).open, kOpenFailed);
    EXPECT_EQ(Get(Settings("http://no-such-host.invalid/x")).open, kOpenFailed);
    TransferSettings ftpProxy = ViaProxy(peers_.HttpUrl("nginx", "/files/small.bin"), kProxyFtp,
                                         "script_ftp");
    EXPECT_EQ(Get(ftpProxy).open, kOpenFailed);
}

// ---------------------------------------------------------------- proxies

TEST_F(HttpPeers, ThroughAPlainHttpProxy) {
    FetchResult result =
        Get(ViaProxy(peers_.HttpUrl("nginx", "/files/small.bin"), kProxyHttp, "squid"));
    ASSERT_EQ(result.open, kOpened);
    EXPECT_EQ(result.data, peers_.ServedFile("small.bin"));
}

TEST_F(HttpPeers, BasicAuthToTheProxy) {
    std::string url = peers_.HttpUrl("nginx", "/files/small.bin");
    FetchResult result = Get(ViaProxy(url, kProxyHttp, "squid_basic", "proxyuser", "proxypass"));
    ASSERT_EQ(result.open, kOpened);
    EXPECT_EQ(result.data, peers_.ServedFile("small.bin"));
    EXPECT_EQ(Get(ViaProxy(url, kProxyHttp, "squid_basic", "proxyuser", "bad")).open, kOpenFailed);
}

TEST_F(HttpPeers, ProxyChallengeThenServerChallengeUseBasicForBoth) {
    TransferSettings settings = ViaProxy(peers_.HttpUrl("nginx", "/auth/small.bin"), kProxyHttp,
                                         "squid_basic", "proxyuser", "proxypass");
    settings.userName = "webuser";
    settings.password = "webpass";
    FetchResult result = Get(settings);
    ASSERT_EQ(result.open, kOpened);
    EXPECT_EQ(result.data, peers_.ServedFile("small.bin"));
}

TEST_F(HttpPeers, NtlmToTheProxyWithTheLoggedOnUser) {
    FetchResult result =
        Get(ViaProxy(peers_.HttpUrl("nginx", "/files/medium.bin"), kProxyHttp, "squid_ntlm"));
    ASSERT_EQ(result.open, kOpened);
    EXPECT_EQ(result.data, peers_.ServedFile("medium.bin"));
}

TEST_F(HttpPeers, BasicWinsWhenOneChallengeOffersNtlmAndBasic) {
    FetchResult result = Get(ViaProxy(peers_.HttpUrl("script_http", "/proxy-both"), kProxyHttp,
                                      "script_http", "pu", "pp"));
    ASSERT_EQ(result.open, kOpened);
    EXPECT_NE(result.data.find("GET http://127.0.0.1:" + std::to_string(peers_.Port("script_http")) +
                               "/proxy-both HTTP/1.1\r\n"),
              std::string::npos);
    EXPECT_NE(result.data.find("Proxy-Authorization: Basic cHU6cHA=\r\n"), std::string::npos)
        << result.data;
}

TEST_F(HttpPeers, ThroughSocks5WithAndWithoutPassword) {
    std::string url = peers_.HttpUrl("nginx", "/files/small.bin");
    EXPECT_EQ(Get(ViaProxy(url, kProxySocks5, "socks")).data, peers_.ServedFile("small.bin"));
    FetchResult result = Get(ViaProxy(url, kProxySocks5, "socks_auth", peers_.Value("socks_user"),
                                      peers_.Value("socks_password")));
    ASSERT_EQ(result.open, kOpened);
    EXPECT_EQ(result.data, peers_.ServedFile("small.bin"));
    EXPECT_EQ(Get(ViaProxy(url, kProxySocks5, "socks_auth", peers_.Value("socks_user"), "bad")).open,
              kOpenFailed);
}

TEST_F(HttpPeers, ThroughSocks4ByAddress) {
    FetchResult result =
        Get(ViaProxy(peers_.HttpUrl("nginx", "/files/small.bin"), kProxySocks4, "socks"));
    ASSERT_EQ(result.open, kOpened);
    EXPECT_EQ(result.data, peers_.ServedFile("small.bin"));
}

TEST_F(HttpPeers, AnUnresolvableHostGoesByNameThrough4aAnd5Only) {
    std::string url =
        "http://nowhere.invalid:" + std::to_string(peers_.Port("nginx")) + "/files/small.bin";
    for (int kind : {kProxySocks4a, kProxySocks5}) {
        FetchResult result = Get(ViaProxy(url, kind, "script_socks"));
        ASSERT_EQ(result.open, kOpened) << kind;
        EXPECT_EQ(result.data, peers_.ServedFile("small.bin"));
    }
    EXPECT_EQ(Get(ViaProxy(url, kProxySocks4, "script_socks")).open, kOpenFailed);
}

TEST_F(HttpPeers, ASocksTunnelIsNotReusedForAnotherTarget) {
    FetchResult result =
        Get(ViaProxy(peers_.HttpUrl("nginx", "/redirect/other-port"), kProxySocks5, "socks"));
    ASSERT_EQ(result.open, kOpened);
    EXPECT_NE(result.data.find("requests=1 "), std::string::npos) << result.data;
}

TEST_F(HttpPeers, MisbehavingSocksProxiesFailTheOpen) {
    std::string url = peers_.HttpUrl("nginx", "/files/small.bin");
    for (const char* peer : {"script_socks_reject", "script_socks_garbage", "script_socks_short",
                             "script_socks_silent"}) {
        for (int kind : {kProxySocks4, kProxySocks5}) {
            TransferSettings settings = ViaProxy(url, kind, peer);
            settings.timeoutMs = kShortTimeoutMs;
            DWORD start = ::GetTickCount();
            EXPECT_EQ(Get(settings).open, kOpenFailed) << peer << " " << kind;
            EXPECT_LT(::GetTickCount() - start, kQuickEnoughMs) << peer;
        }
    }
}

}  // namespace
}  // namespace netclient
