#pragma once
// The web parse module: a separately delivered native library, kept up to date from the update
// host in the codecs folder as a packed module file signed as a whole. The signature is checked
// against the publisher key before a download is inflated or kept, and again before every load;
// the image is loaded from memory. It resolves web pages and service addresses and signs the
// sign-in request.
#include <atomic>
#include <filesystem>
#include <stop_token>
#include <string>

#include "player/net/MemoryModule.h"
#include "player/platform/Dialogs.h"

namespace norla {

struct ParseModuleConfig {
    std::string updateUrl;             // "updateurl": base address of the update host
    std::string publisherKey;          // "publisherkey": Ed25519 public key, 64 hex digits
    std::filesystem::path moduleFile;  // run directory / codecs/mediaplayer.ax
};

class ParseModule {
  public:
    ParseModule(ParseModuleConfig config, Dialogs& dialogs);
    ParseModule(const ParseModule&) = delete;
    ParseModule& operator=(const ParseModule&) = delete;

    // Brings the module file up to date and loads it. Blocking; runs once per object (a later
    // call does nothing), on a worker of the caller. Nothing is loaded once shutdown has begun.
    // A stop requested on `stop` gives up the update and loads the module file already there.
    void InitParseModule(void* mainWindow, std::stop_token stop = {});

    // What "init" returned; -1 until it has been called.
    int InitResult() const { return initResult_.load(); }
    // True when "init" returned 1, the three calls reach the module and shutdown has not begun.
    bool HasEntryPoints() const;

    // Each returns a copy of the module's answer, or its fallback without the entry point or
    // after shutdown began: "0", the address unchanged, the address unchanged.
    std::string getSign(const std::string& text) const;
    std::string newparse_url(const std::string& address, const std::string& sessionid) const;
    std::string parse_site(const std::string& address) const;

    // Shutdown: the calls fall back from here on. The module is unloaded now when no call is
    // inside it (loading and "init" included); otherwise it stays mapped until this object goes
    // (the owner keeps it alive for its workers). True when it was unloaded here.
    bool UnloadWhenIdle();

  private:
    // Counts a call into the module for its lifetime; refused once shutdown has begun.
    class Call {
      public:
        explicit Call(const ParseModule& module);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        bool Allowed() const { return allowed_; }

      private:
        const ParseModule& module_;
        bool allowed_ = false;
    };

    using GetSignFn = const char* (*)(const char*);
    using NewParseUrlFn = const char* (*)(const char*, const char*);
    using ParseSiteFn = const char* (*)(const char*);

    // False when nothing is to be loaded in this run. A refused download keeps the present file.
    bool UpdateModuleFile(const std::stop_token& stop);
    void LoadModuleFile(void* mainWindow);

    ParseModuleConfig config_;
    Dialogs& dialogs_;
    std::atomic<bool> started_{false};
    MemoryModule module_;
    std::atomic<int> initResult_{-1};
    std::atomic<GetSignFn> getSign_{nullptr};
    std::atomic<NewParseUrlFn> newParseUrl_{nullptr};
    std::atomic<ParseSiteFn> parseSite_{nullptr};
    mutable std::atomic<int> inside_{0};
    std::atomic<bool> closing_{false};
};

}  // namespace norla
