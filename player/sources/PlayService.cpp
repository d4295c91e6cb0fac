#include "player/sources/PlayService.h"

#include <array>

#include "player/core/DiagnosticsLog.h"
#include "player/core/Text.h"
#include "player/sources/SourceOptions.h"

namespace norla {
namespace {

void AnswerNoRight(std::string_view sessionId, const PlayResultPorts& ports) {
    if (sessionId.empty()) {
        ports.openSignInWindow();
        return;
    }
    const MessageAnswer answer =
        ports.dialogs.ShowMessage(Gbk("账号无权限观看此频道，是否要开通？"), Gbk("权限不足"),
                                  MessageIcon::Question, MessageButtons::YesNo);
    if (answer != MessageAnswer::Yes)
        return;
    ports.dialogs.ShowMessage(Gbk("您整的要开通？确定不是开玩笑？"), Gbk("慎重提示"),
                              MessageIcon::None, MessageButtons::Ok);
}

// Status texts of the codes that only inform.
std::string StatusForCode(std::string_view code) {
    struct CodeText {
        std::string_view code;
        std::string_view utf8;
    };
    static constexpr std::array<CodeText, 5> kTexts = {{
        {"400", "此帐号绑定登录已超过最大限制设备数！"},
        {"402", "播放授权已超过24小时请重新启动软件！"},
        {"999", "特殊频道暂不对外开放！"},
        {"404", "当前频道获取播放地址失败！"},
        {"406", "此频道属[年会员专享]当前账号权限不够！"},
    }};
    for (const CodeText& entry : kTexts) {
        if (entry.code == code)
            return Gbk(entry.utf8);
    }
    return {};
}

}  // namespace

void BeginPlaySource(std::string_view address, PlayRecord& record, std::string& lastAddress) {
    LogEvent("play", address);
    lastAddress = address;
    record.address = address;
    record.host.clear();
    record.uagent.clear();
    record.cookie.clear();
    record.referer.clear();
}

bool IsLocalAddress(std::string_view address) {
    return StartsWith(address, "file://") || StartsWith(address, "\\\\") ||
           StartsWith(address, "/");
}

std::string TitleFromAddress(std::string_view address, bool keepQuery) {
    const std::string path = ReplaceAll(address, "\\", "/");
    const size_t slash = FindLastText(path, "/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t query = FindText(name, "?");
    if (!keepQuery && query != std::string::npos)
        return ToLowerAscii(name.substr(0, query));
    return name;
}

PlayResult AnswerPlayResult(const PlayRecord& record, std::string_view sessionId,
                            const PlayResultPorts& ports) {
    const std::string& result = record.address;
    if (result.empty()) {
        ports.status.ShowStatus(Gbk("当前频道获取播放地址失败"));
        return PlayResult::NoAddress;
    }
    if (result.size() >= kMinPlayableAddress) {
        ports.open();
        return PlayResult::Opened;
    }
    if (result == "401") {
        ports.openSignInWindow();
    } else if (result == "403") {
        AnswerNoRight(sessionId, ports);
    } else if (std::string text = StatusForCode(result); !text.empty()) {
        ports.status.ShowStatus(text);
    }
    return PlayResult::ResultCode;
}

PlayResult PlaySource(std::string_view text, PlayRecord& record, std::string& lastAddress,
                      const PlaySourcePorts& ports) {
    // The caller may pass a view of `lastAddress` or of the record, both rewritten here.
    const std::string address(text);
    BeginPlaySource(address, record, lastAddress);
    // A playlist entry's user agent and referer ride in the address; the engine opens it bare.
    const SourceOptions options = TakeSourceOptions(record.address);
    ports.stopEngines();
    ports.answer.status.ShowStatus(Gbk("正在打开，请稍候……"));
    const bool local = IsLocalAddress(record.address);
    if (local) {
        record.title.clear();
    } else {
        std::optional<PlayRecord> resolved = ports.resolve(record);
        // The newer request owns the record, the player and the status line now.
        if (ports.superseded && ports.superseded())
            return PlayResult::Dropped;
        if (resolved) {
            // Only the fields resolution writes: the title may have changed during the wait.
            record.address = std::move(resolved->address);
            record.host = std::move(resolved->host);
            record.uagent = std::move(resolved->uagent);
            record.referer = std::move(resolved->referer);
            record.cookie = std::move(resolved->cookie);
        }
    }
    // What a service answer names wins over the entry's own options.
    if (record.uagent.empty())
        record.uagent = options.userAgent;
    if (record.referer.empty())
        record.referer = options.referer;
    ports.stop();
    // A short local path is a file, not a result code of the service.
    if (local) {
        ports.answer.open();
        return PlayResult::Opened;
    }
    return AnswerPlayResult(record, ports.sessionId(), ports.answer);
}

}  // namespace norla
