/*
 * Runs each outside text through TvBusCommandText, QueryFieldText and QueryParametersText. All
 * three escape CR, LF, NUL and 0x7F, so no text can end a command line. The field form also
 * escapes &, =, /, space, #, quotes, "%" and bytes above 0x7F, keeping the characters passed in,
 * here ":". The parameters form keeps & and = and escapes already made.
 */
#include "player/p2p/EngineText.h"

#include <gtest/gtest.h>

namespace norla {
namespace {

TEST(EngineTextTest, OutsideTextCannotAddCommandsOrFields) {
    struct Case {
        std::string text;
        const char* command;     // TvBusCommandText
        const char* field;       // QueryFieldText with ":" kept
        const char* parameters;  // QueryParametersText
    } cases[] = {
        {"tvbus://abc", "tvbus://abc", "tvbus:%2F%2Fabc", "tvbus://abc"},
        {"a\nquit", "a%0Aquit", "a%0Aquit", "a%0Aquit"},
        {std::string("a\r\0b\x7f", 5), "a%0D%00b%7F", "a%0D%00b%7F", "a%0D%00b%7F"},
        {"10.0.0.1:9000", "10.0.0.1:9000", "10.0.0.1:9000", "10.0.0.1:9000"},
        {"x&cmd=exit_process", "x&cmd=exit_process", "x%26cmd%3Dexit_process",
         "x&cmd=exit_process"},
        {"k=a b#c\"d", "k=a b#c\"d", "k%3Da%20b%23c%22d", "k=a%20b%23c%22d"},
        // Escapes already made stay as they are; a lone "%" does not.
        {"k=a%20b%zz", "k=a%20b%zz", "k%3Da%2520b%25zz", "k=a%20b%25zz"},
        {"\xe4\xb8\xad", "\xe4\xb8\xad", "%E4%B8%AD", "%E4%B8%AD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TvBusCommandText(c.text), c.command);
        EXPECT_EQ(QueryFieldText(c.text, ":"), c.field);
        EXPECT_EQ(QueryParametersText(c.text), c.parameters);
    }
}

}  // namespace
}  // namespace norla
