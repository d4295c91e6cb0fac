/*
 * Wraps one media engine pointer so that every call reaches the engine only while a window is
 * held: Live answers null until Create has stored a nonzero window, so until then commands do
 * nothing and queries answer 0 or an empty text. Create stores the window, CreateInPlayerArea then
 * adds the idle logo and the start-up table, OpenSource closes what plays, sends the source's
 * request settings and opens, and Retry reopens the same address. Destroy clears the window, so
 * every later call does nothing again.
 */
#include "player/playback/PlayerEngine.h"

#include <utility>

#include "player/core/Text.h"

namespace norla {
namespace {

// Set once, in this order, right after the engine exists.
constexpr std::pair<EngineConfig, std::string_view> kStartupConfig[] = {
    {EngineConfig::StartupOption33, "0"},
    {EngineConfig::StartupOption105, "0"},
    {EngineConfig::StartupOption201, "3"},
    {EngineConfig::StartupOption602, "1"},
    {EngineConfig::OpenPhase, "3"},
    {EngineConfig::StartupOption606, "45"},
    {EngineConfig::StartupOption607, "45"},
    {EngineConfig::StartupOption613, ";26;;"},
    {EngineConfig::DecoderFilter, "{09571A4B-F1FE-4C60-9760-DE6D310C7C31}"},
};

}  // namespace

bool PlayerEngine::Create(NativeWindow parent, int32_t x, int32_t y, int32_t width, int32_t height,
                          MediaEngineListener* listener) {
    // A default-constructed wrapper has no engine and fails here without touching the window.
    if (engine_ == nullptr)
        return false;
    // The window is taken only when the engine's Create succeeds, and the result is whether a
    // nonzero window is held afterwards.
    if (engine_->Create(parent, x, y, width, height, listener))
        window_ = engine_->GetWindow();
    return window_ != 0;
}

bool PlayerEngine::CreateInPlayerArea(NativeWindow playerArea, int32_t width, int32_t height,
                                      MediaEngineListener* listener, std::string_view logoPicture) {
    if (!Create(playerArea, 0, 0, width, height, listener))
        return false;
    // The logo and the configuration come after Create because before it Live is null and both
    // would be dropped.
    SetCustomLogo(logoPicture);
    // Each pair goes to SetConfig unchanged.
    for (const auto& [id, value] : kStartupConfig)
        SetConfig(id, value);
    return true;
}

void PlayerEngine::OpenSource(PlayRecord& record, const TitleMaker& titleFromAddress) {
    // Close comes first: the engine forgets cookie and header there, so every request setting
    // below has to follow it.
    Close();
    // Every open sets OpenPhase to "1", replacing the "3" the start-up table gave it.
    SetConfig(EngineConfig::OpenPhase, "1");
    SetConfig(EngineConfig::OpenOption1103, "200");
    // A record with an empty user agent sends kDefaultUserAgent instead.
    SetConfig(EngineConfig::UserAgent, record.uagent.empty() ? kDefaultUserAgent : record.uagent);
    // Referer and cookie are sent even when empty.
    SetConfig(EngineConfig::Referer, record.referer);
    SetConfig(EngineConfig::Cookie, record.cookie);
    // A plain host name is no header. The engine forgets cookie and header at the Close above.
    if (ContainsText(record.host, "="))
        SetConfig(EngineConfig::ExtraHeader, record.host);
    // The title is written back into the caller's record, and only when it is empty and a maker
    // was given.
    if (record.title.empty() && titleFromAddress)
        record.title = titleFromAddress(record.address);
    SetConfig(EngineConfig::OpenOption1111, "none");
    Open(record.address);
}

// No Close and no other setting is sent: only the referer changes before the same address opens
// again.
void PlayerEngine::Retry(std::string_view address) {
    SetConfig(EngineConfig::Referer, address);
    Open(address);
}

void PlayerEngine::Move(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (MediaEngine* engine = Live())
        engine->Move(x, y, width, height);
}

void PlayerEngine::Open(std::string_view address) {
    if (MediaEngine* engine = Live())
        engine->OpenA(address);
}

void PlayerEngine::Close() {
    if (MediaEngine* engine = Live())
        engine->Close();
}

void PlayerEngine::Play() {
    if (MediaEngine* engine = Live())
        engine->Play();
}

void PlayerEngine::Pause() {
    if (MediaEngine* engine = Live())
        engine->Pause();
}

// With no window the version is an empty text.
std::string PlayerEngine::GetVersion() const {
    const MediaEngine* engine = Live();
    return engine != nullptr ? engine->GetVersion() : std::string();
}

void PlayerEngine::SetCustomLogo(std::string_view picture) {
    if (MediaEngine* engine = Live())
        engine->SetCustomLogo(picture);
}

int32_t PlayerEngine::GetState() const {
    const MediaEngine* engine = Live();
    return engine != nullptr ? engine->GetState() : 0;
}

int32_t PlayerEngine::GetDuration() const {
    const MediaEngine* engine = Live();
    return engine != nullptr ? engine->GetDuration() : 0;
}

int32_t PlayerEngine::GetPosition() const {
    const MediaEngine* engine = Live();
    return engine != nullptr ? engine->GetPosition() : 0;
}

void PlayerEngine::SetPosition(int32_t milliseconds) {
    if (MediaEngine* engine = Live())
        engine->SetPosition(milliseconds);
}

int32_t PlayerEngine::GetVideoWidth() const {
    const MediaEngine* engine = Live();
    return engine != nullptr ? engine->GetVideoWidth() : 0;
}

int32_t PlayerEngine::GetVideoHeight() const {
    const MediaEngine* engine = Live();
    return engine != nullptr ? engine->GetVideoHeight() : 0;
}

int32_t PlayerEngine::GetVolume() const {
    const MediaEngine* engine = Live();
    return engine != nullptr ? engine->GetVolume() : 0;
}

void PlayerEngine::SetVolume(int32_t volume) {
    if (MediaEngine* engine = Live())
        engine->SetVolume(volume);
}

int32_t PlayerEngine::GetBufferProgress() const {
    const MediaEngine* engine = Live();
    return engine != nullptr ? engine->GetBufferProgress() : 0;
}

std::string PlayerEngine::GetConfig(EngineConfig id) const {
    MediaEngine* engine = Live();
    return engine != nullptr ? engine->GetConfigA(static_cast<int32_t>(id)) : std::string();
}

void PlayerEngine::SetConfig(EngineConfig id, std::string_view value) {
    if (MediaEngine* engine = Live())
        engine->SetConfigA(static_cast<int32_t>(id), value);
}

// Codec reloading is a configuration id sent with an empty value.
void PlayerEngine::ReloadCodecs() {
    SetConfig(EngineConfig::ReloadCodecs, "");
}

void PlayerEngine::KeepLastPicture(bool keep) {
    if (MediaEngine* engine = Live())
        engine->KeepLastPicture(keep);
}

// The window is cleared even when no engine is live, so IsCreated turns false and a second Destroy
// does nothing.
void PlayerEngine::Destroy() {
    if (MediaEngine* engine = Live())
        engine->Destroy();
    window_ = 0;
}

}  // namespace norla
