/*
 * Test implementations of the dialog, cookie jar and status line interfaces that record every call
 * for later checks. FakeDialogs answers from a queue of scripted answers and falls back to a
 * default when the queue is empty; notices are logged with the notice flag set and take no answer.
 */
#pragma once
// Scripted stand-ins for the platform interfaces.
#include <deque>
#include <string>
#include <vector>

#include "player/platform/CookieJar.h"
#include "player/platform/Dialogs.h"
#include "player/platform/StatusLine.h"

namespace norla::test {

struct ShownMessage {
    std::string text;
    std::string caption;
    MessageIcon icon;
    MessageButtons buttons;
    bool notice = false;  // shown without holding the caller
};

class FakeDialogs : public Dialogs {
  public:
    MessageAnswer ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                              MessageButtons buttons) override {
        shown.push_back({std::string(text), std::string(caption), icon, buttons});
        // With no scripted answer, a Yes/No question gets No and any other set of buttons gets Ok.
        if (answers.empty())
            return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
        // Each answer is used once, in queued order, so a test that expects two questions queues
        // two answers.
        MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowNotice(std::string_view text, std::string_view caption) override {
        // A notice is stored as an Ok message with no icon and the notice flag set.
        shown.push_back(
            {std::string(text), std::string(caption), MessageIcon::None, MessageButtons::Ok, true});
    }
    std::vector<ShownMessage> shown;
    std::deque<MessageAnswer> answers;  // next answers, in order
};

struct Cookie {
    std::string site, name, data;
};

class RecordingCookieJar : public CookieJar {
  public:
    void SetCookie(std::string_view site, std::string_view name, std::string_view data) override {
        // Every call is appended, so setting the same name twice leaves two entries.
        cookies.push_back({std::string(site), std::string(name), std::string(data)});
    }
    std::vector<Cookie> cookies;
};

class FakeStatusLine : public StatusLine {
  public:
    void ShowStatus(std::string_view text) override { texts.emplace_back(text); }
    // Gives an empty string when nothing has been shown, so tests need no size check first.
    std::string Last() const { return texts.empty() ? std::string() : texts.back(); }
    std::vector<std::string> texts;
};

}  // namespace norla::test
