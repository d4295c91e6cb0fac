/*
 * Tests how ParseModule gets, checks and loads a signed parsing module. It fetches
 * /urlparse/config.json from the update host and downloads the described module when the digest
 * differs from the present file's. It writes the download only if it is a publisher-signed module
 * newer than the present one, then loads the file and exposes entry points that fall back when
 * nothing is loaded. The suite builds all module files once with the project's signing and packing
 * tools beside the test binary. Each test points a ParseModule at a FixtureServer and a temp path,
 * then checks files written, requests made, InitResult and dialogs shown.
 */
#include "player/sources/ParseModule.h"
#include "player/sources/ParseModuleService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/CodeSignature.h"
#include "player/core/DeviceIdentity.h"
#include "player/core/Text.h"
#include "player/net/GzipDecoder.h"
#include "tests/support/Compress.h"
#include "tests/support/Fakes.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// Test programs and tools land in the same folder of the build.
fs::path BinDirectory() {
    // /proc/self/exe makes this Linux-only. Its folder is where norla-sign, norla-packmodule and
    // norla-parse-module.so are looked for.
    return fs::read_symlink("/proc/self/exe").parent_path();
}

std::string RandomBytes(size_t count) {
    // A fixed seed gives the same bytes on every run, so the doubly compressed reply is the same
    // each time.
    std::mt19937 generator(7);
    std::string bytes;
    while (bytes.size() < count)
        bytes.push_back(static_cast<char>(generator()));
    return bytes;
}

bool Run(const std::string& command) {
    // std::system runs the command through the shell, which is why every path is passed through
    // Quoted. Only a zero status counts as success.
    return std::system(command.c_str()) == 0;
}

std::string Quoted(const fs::path& path) {
    // Single quotes keep spaces in temp paths from splitting a path into several shell arguments.
    return "'" + path.string() + "'";
}

class ScopedEnv {
  public:
    // The value overwrites any existing one. The destructor unsets the variable, so a value set
    // before the scope is not brought back.
    ScopedEnv(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
    ~ScopedEnv() { unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object; every call here passes a
    // string literal.
    const char* name_;
};

// Module files made once with the project's tools: the reference module signed by the
// publisher (version 2), the same signed by a stranger, and unsigned; and made here: the good
// module with other filler bytes (a newer file of the publisher, version 3), the good module as
// version 1 (older), the good module signed as an engine, and a publisher-signed file whose
// packed member inflates past the module cap.
struct ModuleFiles {
    test::TempDir folder;
    // Public key text with its newlines removed and trimmed, the form ParseModule is given.
    std::string publisherKey;
    std::string good;
    std::string stranger;
    std::string unsignedModule;
    std::string refilled;
    std::string older;
    std::string engine;
    std::string signedBomb;
};

// Returns nullptr when any tool fails or the good module does not verify; SetUp then fails every
// test with a message.
std::unique_ptr<ModuleFiles> MakeModuleFiles() {
    auto files = std::make_unique<ModuleFiles>();
    const fs::path bin = BinDirectory();
    const fs::path& dir = files->folder.Path();
    const std::string sign = Quoted(bin / "norla-sign");
    const std::string pack = Quoted(NORLA_PACK_SIGNED_MODULE);
    // The && chain stops at the first failing command. Good and stranger are both packed as
    // version 2, so they differ only in the signing key.
    bool made = Run(sign + " keygen " + Quoted(dir / "publisher.key") + " " +
                    Quoted(dir / "publisher.pub")) &&
                Run(sign + " keygen " + Quoted(dir / "stranger.key") + " " +
                    Quoted(dir / "stranger.pub")) &&
                Run(pack + " " + Quoted(bin) + " " + Quoted(dir / "publisher.key") + " 2 " +
                    Quoted(dir / "good.ax")) &&
                Run(pack + " " + Quoted(bin) + " " + Quoted(dir / "stranger.key") + " 2 " +
                    Quoted(dir / "stranger.ax")) &&
                Run(Quoted(bin / "norla-packmodule") + " " + Quoted(bin / "norla-parse-module.so") +
                    " " + Quoted(dir / "unsigned.ax"));
    if (!made)
        return nullptr;
    files->publisherKey = Trim(ReplaceAll(ReadFile(dir / "publisher.pub"), "\n", ""));
    files->good = ReadFile(dir / "good.ax");
    files->stranger = ReadFile(dir / "stranger.ax");
    files->unsignedModule = ReadFile(dir / "unsigned.ax");

    const std::string privateKey = Trim(ReplaceAll(ReadFile(dir / "publisher.key"), "\n", ""));
    // Verifying the good file yields its payload, which the remaining files re-sign under other
    // kinds and versions.
    const auto verified = VerifySignedFile(files->good, files->publisherKey);
    // At least two bytes are needed because byte 1 is changed below.
    if (!verified || verified->payload.size() < 2)
        return nullptr;
    std::string packed = verified->payload;
    const auto signAs = [&](const std::string& payload, SignedKind kind, const char* version) {
        // value_or turns a failed signing into an empty file string.
        return SignPayload(payload, {kind, "mediaplayer.ax", version}, privateKey).value_or("");
    };
    files->older = signAs(packed, SignedKind::Module, "1");
    files->engine = signAs(packed, SignedKind::Engine, "3");
    // Toggling the low bit of byte 1 changes the digest. The result is signed below as module
    // version 3, the newer file of the publisher.
    packed[1] = static_cast<char>(packed[1] ^ 1);
    files->refilled = signAs(packed, SignedKind::Module, "3");
    // A run of zeros one byte past kModuleInflateLimit compresses small yet inflates just over the
    // cap.
    const std::string bomb = test::Compress(std::string(kModuleInflateLimit + 1, '\0'));
    // The payload is a zero byte followed by the compressed stream from its fourth byte on. Signed
    // by the publisher as version 3, it leaves its inflated size as what UpdateRules expects to
    // stop it.
    files->signedBomb = signAs(std::string(1, '\0') + bomb.substr(3), SignedKind::Module, "3");
    return files;
}

// The update host; the paths or targets asked for, in order.
std::vector<std::string> Asked(const test::FixtureServer& host) {
    // Targets keep their query strings, such as /dl/module.ax?md5=0, so callers compare the md5
    // sent as well.
    std::vector<std::string> asked;
    for (const auto& request : host.Requests())
        asked.push_back(request.target);
    return asked;
}

class ParseModuleTest : public testing::Test {
  protected:
    // Building the files runs external tools, so it happens once per suite, and every test shares
    // the result through the static files_.
    static void SetUpTestSuite() { files_ = MakeModuleFiles(); }
    static void TearDownTestSuite() { files_.reset(); }
    void SetUp() override {
        // An ASSERT failing in SetUp keeps the test body from running when the tools could not
        // make the files.
        ASSERT_NE(files_, nullptr) << "cannot make the module files with the project's tools";
        // The module path lies under codecs/, which is created before tests write or download into
        // it.
        fs::create_directory(run_ / "codecs");
    }

    fs::path ModuleFile() const { return run_ / "codecs/mediaplayer.ax"; }
    ParseModule Module() {
        // Each call builds a new ParseModule with the same host root, publisher key, module path
        // and dialogs.
        return ParseModule({host_.Url(""), files_->publisherKey, ModuleFile()}, dialogs_);
    }
    void Describe(const std::string& md5, const std::string& url) {
        // The descriptions in UpdateRules leave out "ver", so the client does not depend on it.
        host_.Reply("/urlparse/config.json",
                    "{\"md5\":\"" + md5 + "\",\"url\":\"" + url + "\",\"ver\":2}");
    }
    std::string ModuleUrl() const { return host_.Url("") + "/dl/module.ax"; }

    static std::unique_ptr<ModuleFiles> files_;
    test::TempDir run_;
    test::FixtureServer host_;
    test::FakeDialogs dialogs_;
};

std::unique_ptr<ModuleFiles> ParseModuleTest::files_;

// What a module with nothing loaded answers: no entry points, "0" as the sign, and each address
// handed back unchanged.
void ExpectFallbacks(const ParseModule& module) {
    EXPECT_FALSE(module.HasEntryPoints());
    EXPECT_EQ(module.getSign("phone=1&pwd=2"), "0");
    EXPECT_EQ(module.newparse_url("norla://cctv1", "sid"), "norla://cctv1");
    EXPECT_EQ(module.parse_site("http://127.0.0.1/vod/a.html"), "http://127.0.0.1/vod/a.html");
}

TEST_F(ParseModuleTest, CurrentModuleFileLoadsWithoutDownloadAndAnswersThroughTheModule) {
    // Port 9 on localhost. The loaded module builds its live address from this value, as the
    // newparse_url answer below shows.
    ScopedEnv demoService("NORLA_DEMO_SERVICE", "http://127.0.0.1:9/");
    WriteFile(ModuleFile(), files_->good);
    // The described digest is the present file's, so no download is made even though the host
    // would serve the stranger's module.
    Describe(DigestHex(files_->good), ModuleUrl());
    host_.Reply("/dl/module.ax", files_->stranger);

    ParseModule module = Module();
    ParseModuleService service(module);
    // -1 before InitParseModule has run.
    EXPECT_EQ(module.InitResult(), -1);
    EXPECT_FALSE(service.IsInitialised());
    module.InitParseModule(nullptr);
    EXPECT_TRUE(service.IsInitialised());

    EXPECT_EQ(Asked(host_), std::vector<std::string>{"/urlparse/config.json"});
    EXPECT_EQ(module.InitResult(), 1);
    ASSERT_TRUE(module.HasEntryPoints());
    // The loaded module signs by hashing the text followed by a fixed salt.
    EXPECT_EQ(module.getSign("abc"), DigestHex("abcnorla-demo-salt"));
    EXPECT_EQ(module.newparse_url("norla://cctv1", "sid"),
              "{\"url\":\"http://127.0.0.1:9/live/cctv1.m3u8\",\"host\":\"\",\"uagent\":\"\","
              "\"referer\":\"\",\"cookie\":\"sessionid=sid\"}");
    // Without a session id the module answers url "401", a code that PlayService answers with a
    // sign-in.
    EXPECT_EQ(module.newparse_url("norla://cctv1", ""),
              "{\"url\":\"401\",\"host\":\"\",\"uagent\":\"\",\"referer\":\"\",\"cookie\":\"\"}");
    EXPECT_EQ(service.NewParseUrl("http://127.0.0.1/a.mp4", "sid"), "http://127.0.0.1/a.mp4");
    // The .HTML extension is matched in any case and the query is dropped, giving the .mp4
    // address.
    EXPECT_EQ(module.parse_site("http://127.0.0.1:80/vod/clip.HTML?from=list"),
              "http://127.0.0.1:80/vod/clip.mp4");
    // An address without that extension gives an empty string.
    EXPECT_EQ(module.parse_site("http://127.0.0.1/vod/clip"), "");
    EXPECT_TRUE(dialogs_.shown.empty());

    // With no call running, unloading succeeds, and every entry point falls back afterwards.
    EXPECT_TRUE(module.UnloadWhenIdle());
    ExpectFallbacks(module);
}

// The window closes while a worker is inside the module (its "init", or the sign-in's getSign):
// shutdown leaves the module mapped under that call, and no later call gets into it.
TEST_F(ParseModuleTest, ShutdownNeverUnloadsTheModuleUnderARunningCall) {
    WriteFile(ModuleFile(), files_->good);
    Describe(DigestHex(files_->good), ModuleUrl());
    const fs::path hold = run_ / "hold";
    // Two rounds: one holds the worker inside init of a module not yet loaded, the other inside
    // getSign of a loaded one.
    for (const bool holdInit : {true, false}) {
        SCOPED_TRACE(holdInit ? "init" : "getSign");
        ParseModule module = Module();
        if (!holdInit)
            module.InitParseModule(nullptr);
        // A .in file left from the first round would let WaitUntil pass before the worker is
        // inside.
        fs::remove(hold.string() + ".in");
        // The test takes the .in file as the module's sign that it is inside the call, and
        // removing hold as what lets that call return.
        WriteFile(hold, "");
        ScopedEnv held("NORLA_DEMO_HOLD", hold.c_str());
        std::string sign;
        std::thread worker([&] {
            if (holdInit)
                module.InitParseModule(nullptr);
            else
                sign = module.getSign("abc");
        });
        const bool inside = test::WaitUntil([&] { return fs::exists(hold.string() + ".in"); },
                                            std::chrono::seconds(30));
        EXPECT_TRUE(inside);
        // A call is running, so UnloadWhenIdle answers false.
        EXPECT_FALSE(module.UnloadWhenIdle());
        ExpectFallbacks(module);  // refused without entering the module
        fs::remove(hold);
        // join waits for the held call to return once the hold file is gone.
        worker.join();
        // The held call finished inside a module that stayed mapped.
        if (holdInit)
            EXPECT_EQ(module.InitResult(), 1);
        else
            EXPECT_EQ(sign, DigestHex("abcnorla-demo-salt"));
        // The refused unload still closed the module to later calls, so the fallbacks stay after
        // the held call ends.
        ExpectFallbacks(module);
    }
}

// Only a whole success answer signed by the publisher replaces the module file; whatever else
// comes back, a good module stays in use.
TEST_F(ParseModuleTest, UpdateRules) {
    const std::string goodDigest = DigestHex(files_->good);
    const std::string& good = files_->good;
    const std::string& refilled = files_->refilled;
    const std::string junk4092(4092, 'x');
    const std::string junk4093(4093, 'x');
    // The client undoes one gzip layer; a module still compressed after that is refused.
    const std::string gzipLooking = test::Compress(test::Compress(RandomBytes(6000)));
    // Zeros compress small but would inflate one byte past kModuleInflateLimit.
    const std::string gzipBomb = test::Compress(std::string(kModuleInflateLimit + 1, '\0'));
    const std::string kNoDescription = "-";  // config.json answers 404
    const std::string kNoMd5 = "";           // config.json without "md5"
    // Marks that the description's url should be this host's /dl/module.ax.
    const std::string kReplyFromModuleUrl = "@";
    const std::string kAny = "0";  // a digest no file has

    // In each case, present is the file before the update and reply the download's body. status is
    // the HTTP status sent with it, fileAfter the expected file content ("" for none), and
    // initResult 1 when a module loads or -1 when none does. downloads tells whether /dl/module.ax
    // is requested after the description.
    const struct {
        const char* what;
        std::optional<std::string> present;  // module file before the update
        std::string md5;
        std::string url;
        std::optional<std::string> reply;  // the download's answer
        int status;
        std::string fileAfter;
        int initResult;
        bool downloads;
    } cases[] = {
        {"missing file is downloaded", std::nullopt, goodDigest, kReplyFromModuleUrl, good, 200,
         good, 1, true},
        {"stale file is replaced", "an older module", goodDigest, kReplyFromModuleUrl, good, 200,
         good, 1, true},
        {"upper-case digest downloads again", good, ToUpperAscii(goodDigest), kReplyFromModuleUrl,
         good, 200, good, 1, true},
        {"newer module of the publisher replaces the present one", good, DigestHex(refilled),
         kReplyFromModuleUrl, refilled, 200, refilled, 1, true},
        {"module whose digest is not the described one keeps the present one", good, kAny,
         kReplyFromModuleUrl, refilled, 200, good, 1, true},
        {"older module of the publisher keeps the present one", good, DigestHex(files_->older),
         kReplyFromModuleUrl, files_->older, 200, good, 1, true},
        {"signed engine offered as the module keeps the present one", good,
         DigestHex(files_->engine), kReplyFromModuleUrl, files_->engine, 200, good, 1, true},
        {"error answer keeps the present module", good, kAny, kReplyFromModuleUrl, refilled, 500,
         good, 1, true},
        {"not-found answer keeps the present module", good, kAny, kReplyFromModuleUrl, refilled,
         404, good, 1, true},
        {"4092-byte reply keeps the present module", good, kAny, kReplyFromModuleUrl, junk4092, 200,
         good, 1, true},
        {"unsigned 4093-byte reply is not written", std::nullopt, DigestHex(junk4093),
         kReplyFromModuleUrl, junk4093, 200, "", -1, true},
        {"gzip-compressed reply keeps the present module", good, kAny, kReplyFromModuleUrl,
         gzipLooking, 200, good, 1, true},
        {"gzip bomb keeps the present module", good, kAny, kReplyFromModuleUrl, gzipBomb, 200, good,
         1, true},
        {"another publisher's module keeps the present one", good, DigestHex(files_->stranger),
         kReplyFromModuleUrl, files_->stranger, 200, good, 1, true},
        {"signed module past the cap keeps the present one", good, DigestHex(files_->signedBomb),
         kReplyFromModuleUrl, files_->signedBomb, 200, good, 1, true},
        {"failed download keeps the present module", good, kAny, kReplyFromModuleUrl, std::nullopt,
         200, good, 1, true},
        {"address that is not http keeps the present file", good, kAny, "ftp://127.0.0.1/module.ax",
         files_->stranger, 200, good, 1, false},
        {"description without md5 keeps the present file", good, kNoMd5, "", std::nullopt, 200,
         good, 1, false},
        {"description that cannot be fetched keeps the present file", good, kNoDescription, "",
         std::nullopt, 200, good, 1, false},
    };
    // Each case gets its own folder, host and dialogs, so nothing carries over. Here the module
    // file sits directly in the temp folder, not under codecs/.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir run;
        test::FixtureServer host;
        const fs::path file = run / "mediaplayer.ax";
        if (c.present)
            WriteFile(file, *c.present);
        const std::string url =
            c.url == kReplyFromModuleUrl ? host.Url("") + "/dl/module.ax" : c.url;
        // kNoMd5 gives a description with only a url, while kNoDescription sets no reply at all,
        // so config.json answers 404.
        if (c.md5 == kNoMd5)
            host.Reply("/urlparse/config.json", "{\"url\":\"" + url + "\"}");
        if (c.md5 != kNoMd5 && c.md5 != kNoDescription) {
            host.Reply("/urlparse/config.json",
                       "{\"md5\":\"" + c.md5 + "\",\"url\":\"" + url + "\"}");
        }
        if (c.reply)
            host.Reply("/dl/module.ax", *c.reply, "application/octet-stream", c.status);

        test::FakeDialogs dialogs;
        ParseModule module({host.Url(""), files_->publisherKey, file}, dialogs);
        module.InitParseModule(nullptr);

        // Comparing with == keeps the binary module bytes out of the failure message.
        EXPECT_TRUE(ReadFile(file) == c.fileAfter) << "the module file changed wrongly";
        EXPECT_EQ(module.InitResult(), c.initResult);
        EXPECT_EQ(module.HasEntryPoints(), c.initResult == 1);
        std::vector<std::string> expected{"/urlparse/config.json"};
        // The md5 query carries the described digest exactly as given, upper case included.
        if (c.downloads)
            expected.push_back("/dl/module.ax?md5=" + c.md5);
        EXPECT_EQ(Asked(host), expected);
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

// A host that drips the new module: once the caller stops waiting, the download is given up at
// once and the module already there is loaded.
TEST_F(ParseModuleTest, StoppedUpdateLoadsThePresentModuleAtOnce) {
    WriteFile(ModuleFile(), files_->good);
    // The description names the newer file's digest, so a download starts.
    Describe(DigestHex(files_->refilled), ModuleUrl());
    const std::string& newer = files_->refilled;
    // The provider sends one byte per 100 ms, so the module would take far longer than the test
    // waits and is still downloading when the stop comes.
    host_.On("GET", "/dl/module.ax", [&newer](const httplib::Request&, httplib::Response& r) {
        r.set_content_provider(newer.size(), "application/octet-stream",
                               [&newer](size_t offset, size_t, httplib::DataSink& sink) {
                                   std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                   return sink.is_writable() && sink.write(&newer[offset], 1);
                               });
    });
    ParseModule module = Module();
    std::stop_source stop;
    // The stop token goes to InitParseModule; the worker ends only after the download notices it.
    std::thread worker([&] { module.InitParseModule(nullptr, stop.get_token()); });
    // Two requests mean the description was read and the download has started.
    ASSERT_TRUE(test::WaitUntil([&] { return host_.RequestCount() == 2; }));
    const auto stoppedAt = std::chrono::steady_clock::now();
    stop.request_stop();
    worker.join();

    // Under three seconds shows the download was dropped, not finished byte by byte.
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, std::chrono::seconds(3));
    EXPECT_TRUE(module.HasEntryPoints());
    EXPECT_TRUE(ReadFile(ModuleFile()) == files_->good);
}

TEST_F(ParseModuleTest, DescriptionFieldsAreTheTextBetweenMarkerAndQuote) {
    const std::string goodDigest = DigestHex(files_->good);
    const struct {
        const char* what;
        std::string description;  // "@" stands for the module's address
    } cases[] = {
        {"spaces around the digest", "{\"md5\":\"  " + goodDigest + " \",\"url\":\"@\"}"},
        {"address without its closing quote", "{\"md5\":\"0\",\"url\":\"@"},
    };
    // Neither case asks for the download. In the first, the digest matches the present file once
    // the spaces are trimmed. In the second, a url with no closing quote reads as no url, so md5
    // "0" starts nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir run;
        test::FixtureServer host;
        const fs::path file = run / "mediaplayer.ax";
        WriteFile(file, files_->good);
        host.Reply("/urlparse/config.json",
                   ReplaceAll(c.description, "@", host.Url("") + "/dl/module.ax"));
        // Served only so an unwanted download would show in Asked.
        host.Reply("/dl/module.ax", files_->stranger);
        test::FakeDialogs dialogs;
        ParseModule module({host.Url(""), files_->publisherKey, file}, dialogs);
        module.InitParseModule(nullptr);
        EXPECT_EQ(Asked(host), std::vector<std::string>{"/urlparse/config.json"});
        EXPECT_EQ(module.InitResult(), 1);
    }
}

TEST_F(ParseModuleTest, ModuleFileThatCannotBeWrittenLoadsNothing) {
    // A folder in the module file's place: the download succeeds, the write fails, and there is
    // no present module to fall back on.
    fs::create_directories(ModuleFile() / "in the way");
    // Digest "0" matches no file, so the download is requested.
    Describe("0", ModuleUrl());
    host_.Reply("/dl/module.ax", files_->good);
    ParseModule module = Module();
    module.InitParseModule(nullptr);
    EXPECT_EQ(Asked(host_),
              (std::vector<std::string>{"/urlparse/config.json", "/dl/module.ax?md5=0"}));
    EXPECT_EQ(module.InitResult(), -1);
    EXPECT_TRUE(dialogs_.shown.empty());
    ExpectFallbacks(module);
}

TEST_F(ParseModuleTest, ModuleFileThatCannotBeReadLoadsNothing) {
    // A folder in the module file's place and no download address: the load finds nothing to
    // read and keeps the fallbacks.
    fs::create_directories(ModuleFile() / "in the way");
    // "none" is not an http address, so nothing is downloaded.
    Describe("0", "none");
    ParseModule module = Module();
    module.InitParseModule(nullptr);
    EXPECT_EQ(module.InitResult(), -1);
    ExpectFallbacks(module);
}

// No description and no file: the only case here that shows a message.
TEST_F(ParseModuleTest, NoDescriptionAndNoModuleFileShowsTheMessage) {
    ParseModule module = Module();
    module.InitParseModule(nullptr);
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].text, Gbk("解析模块初始化失败了"));
    EXPECT_EQ(dialogs_.shown[0].caption, Gbk("错误"));
    EXPECT_EQ(dialogs_.shown[0].icon, MessageIcon::None);
    EXPECT_EQ(dialogs_.shown[0].buttons, MessageButtons::Ok);
    EXPECT_TRUE(dialogs_.shown[0].notice);
    EXPECT_EQ(module.InitResult(), -1);
    ExpectFallbacks(module);
}

TEST_F(ParseModuleTest, ModuleNotSignedByThePublisherIsNeverLoaded) {
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"signed by another key", files_->stranger},
        {"a signed engine", files_->engine},
        {"unsigned", files_->unsignedModule},
        {"not a packed module", std::string(5000, 'x')},
    };
    // Each file is described with its own digest, so no download replaces it and the load check
    // alone must refuse it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(ModuleFile(), c.file);
        Describe(DigestHex(c.file), ModuleUrl());
        ParseModule module = Module();
        module.InitParseModule(nullptr);
        EXPECT_EQ(module.InitResult(), -1);
        ExpectFallbacks(module);
    }
}

TEST_F(ParseModuleTest, InitOtherThanOneLeavesTheEntryPointsUnset) {
    // The loaded module's init answers 0. InitResult reports that value and the entry points stay
    // unset.
    ScopedEnv notReady("NORLA_DEMO_INIT_RESULT", "0");
    WriteFile(ModuleFile(), files_->good);
    Describe(DigestHex(files_->good), ModuleUrl());
    ParseModule module = Module();
    module.InitParseModule(nullptr);
    EXPECT_EQ(module.InitResult(), 0);
    ExpectFallbacks(module);
}

}  // namespace
}  // namespace norla
