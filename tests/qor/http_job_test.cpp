// QORDownloader jobs over HTTP from nginx: segmented and resumed downloads,
// what nginx sees of the requests, redirects, authentication, file times, and
// sources that ignore ranges or change between runs.

#include <gtest/gtest.h>

#include <string>

#include "tests/netclient/file_time.h"
#include "tests/qor/network_job_support.h"
#include "win/text.h"

namespace qor_test {
namespace {

using netclient_tests::SameTime;

constexpr size_t kMedium = 1048576;

class HttpJobs : public NetworkJobTest {
protected:
    std::string RedirectUrlOf(IQORDownloadJob* job) {
        return GetString(job, &IQORDownloadJob::get_RedirectURL);
    }
};

TEST_F(HttpJobs, ThreePortionsMakeTheFileByteForByteAndResumeWithRanges) {
    ExpectResumedInPortions(HttpUrl("nginx", "/files/medium.bin"), 3);
}

TEST_F(HttpJobs, NginxSeesTheRangeLineRefererAndReusedConnection) {
    Downloader d;
    ASSERT_TRUE(d.Ok());
    const std::string otherPort = HttpUrl("nginx", "/redirect/other-port");
    struct Case {
        std::string url;
        std::string expected;  // in what nginx reports about the request
    } cases[] = {
        {HttpUrl("nginx", "/conn-info"), "requests=1 referer= range=bytes=0- agent=QOR"},
        // A new connection to the other port, naming the first URL.
        {otherPort, "requests=1 referer=" + otherPort + " range=bytes=0- "},
        // The same connection carries the request after the redirect.
        {HttpUrl("nginx", "/redirect/same-host"), "requests=2 referer="},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string name = "info" + std::to_string(n++) + ".txt";
        auto job = NewJob(d, c.url, name);
        ASSERT_EQ(kJobCompleted, Run(d, job.Get()));
        EXPECT_NE(std::string::npos, Saved(name).find(c.expected)) << Saved(name);
    }
}

TEST_F(HttpJobs, RelativeAndFtpRedirectsReopenThroughNewClients) {
    Downloader d;
    ASSERT_TRUE(d.Ok());
    struct Case {
        std::string url;
        std::string target;
    } cases[] = {
        {HttpUrl("nginx", "/a/b/c.bin"), HttpUrl("nginx", "/a/files/small.bin")},
        {HttpUrl("nginx", "/redirect/rooted"), HttpUrl("nginx", "/files/small.bin")},
        {HttpUrl("nginx", "/redirect/ftp"), FtpUrl("ftp", "/pub/small.bin")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string name = "r" + std::to_string(n++) + ".bin";
        auto job = NewJob(d, c.url, name, 3);
        ASSERT_EQ(kJobCompleted, Run(d, job.Get()));
        EXPECT_TRUE(Saved(name) == ServedFile("small.bin"));
        EXPECT_EQ(c.target, RedirectUrlOf(job.Get()));
    }
}

TEST_F(HttpJobs, ARefusedRedirectEndsTheJobWithCode2AtOnceWhateverRetryTimes) {
    Downloader d;
    ASSERT_TRUE(d.Ok());
    for (const char* path : {"/redirect/permanent", "/a/b/c.bin"}) {
        SCOPED_TRACE(path);
        auto job = NewJob(d, HttpUrl("nginx", path), "refused.bin", 3);
        ASSERT_EQ(S_OK, job->put_EnableRedirect(VARIANT_FALSE));
        ASSERT_EQ(S_OK, job->put_RetryTimes(3));
        ASSERT_EQ(S_OK, job->put_RetryElapse(60000));  // a retry would outlast the wait
        const DWORD start = ::GetTickCount();
        EXPECT_EQ(JobFailed(2), Run(d, job.Get(), 30000));
        EXPECT_LT(::GetTickCount() - start, kPromptlyMs);
        EXPECT_FALSE(d.sink->Has(IdOf(job.Get()), kWaitingForRetry));
        EXPECT_EQ(qorjsFailed, StatusOf(job.Get()));
        EXPECT_FALSE(RedirectUrlOf(job.Get()).empty());
    }
    EXPECT_FALSE(testing_support::PathExists(save_ + "\\refused.bin"));
}

TEST_F(HttpJobs, BasicAuthToTheServerFromTheJobOrTheUrl) {
    Downloader d;
    ASSERT_TRUE(d.Ok());
    const std::string port = std::to_string(peers_.Port("nginx"));
    struct Case {
        std::string url;
        const char* user;
        const char* password;
        JobEnd end;
    } cases[] = {
        {HttpUrl("nginx", "/auth/small.bin"), "webuser", "webpass", kJobCompleted},
        {"http://webuser:webpass@127.0.0.1:" + port + "/auth/small.bin", "someone", "wrong",
         kJobCompleted},
        {HttpUrl("nginx", "/auth/small.bin"), "webuser", "wrong", JobFailed(-1)},
        {HttpUrl("nginx", "/auth/small.bin"), "", "", JobFailed(-1)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::string name = "auth" + std::to_string(n++) + ".bin";
        auto job = NewJob(d, c.url, name);
        ASSERT_EQ(S_OK, job->put_ServerUserName(win::ToBstr(c.user).Get()));
        ASSERT_EQ(S_OK, job->put_ServerPassword(win::ToBstr(c.password).Get()));
        EXPECT_EQ(c.end, Run(d, job.Get()));
        if (c.end == kJobCompleted) {
            EXPECT_TRUE(Saved(name) == ServedFile("small.bin"));
        }
    }
}

TEST_F(HttpJobs, LastModifiedBecomesTheTimeOfTheFile) {
    Downloader d;
    ASSERT_TRUE(d.Ok());
    auto dated = NewJob(d, HttpUrl("nginx", "/dated/small.bin"), "dated.bin");
    ASSERT_EQ(kJobCompleted, Run(d, dated.Get()));
    EXPECT_TRUE(SameTime(netclient_tests::FileTimeOf(1994, 11, 6, 8, 49, 37),
                         FileTimeOf(save_ + "\\dated.bin")));
    auto plain = NewJob(d, HttpUrl("nginx", "/files/small.bin"), "plain.bin");
    ASSERT_EQ(kJobCompleted, Run(d, plain.Get()));
    EXPECT_TRUE(SameTime(peers_.ServedFileTime("small.bin"), FileTimeOf(save_ + "\\plain.bin")));
}

TEST_F(HttpJobs, ALocationThatAnswersRangesWith200StillYieldsACorrectFile) {
    Downloader d;
    ASSERT_TRUE(d.Ok());
    const std::string url = HttpUrl("nginx", "/norange/medium.bin");
    // Fresh: the first answer is the whole file, so the run is not split.
    auto fresh = NewJob(d, url, "fresh.bin", 3);
    ASSERT_EQ(kJobCompleted, Run(d, fresh.Get()));
    EXPECT_TRUE(Saved("fresh.bin") == ServedFile("medium.bin"));

    // Resumed: the answer from 0 to a request from the middle starts the
    // file afresh from that very answer.
    auto resumed = NewJob(d, url, "resumed.bin", 3);
    StopMidway(d, resumed.Get(), url, 1);
    EXPECT_EQ(kJobCompleted, Run(d, resumed.Get()));
    EXPECT_TRUE(Saved("resumed.bin") == ServedFile("medium.bin"));
    EXPECT_EQ(kMedium, Total(resumed.Get()));
}

TEST_F(HttpJobs, AResumeAfterTheFileChangedOnTheServerRestartsFromZero) {
    Downloader d;
    ASSERT_TRUE(d.Ok());
    const std::string name = "changing" + std::to_string(::GetCurrentProcessId()) + ".bin";
    ServeHttpFile(name, PatternBytes(kMedium, 5));
    const std::string url = HttpUrl("nginx", "/files/" + name);
    auto job = NewJob(d, url, name, 2);
    StopMidway(d, job.Get(), url, 2);

    // Same length, other bytes, another time: only the time tells.
    const std::string changed = PatternBytes(kMedium, 6);
    ServeHttpFile(name, changed);
    ASSERT_TRUE(SetFileTimeOf(peers_.ServedFilePath(name),
                              netclient_tests::FileTimeOf(2001, 2, 3, 4, 5, 6)));
    EXPECT_EQ(kJobCompleted, Run(d, job.Get()));
    EXPECT_TRUE(Saved(name) == changed);
}

}  // namespace
}  // namespace qor_test
