// The pattern-location popup's answers to the mouse and the keys: a click opens it and leaves it
// open, a click inside moves the pattern, a click outside, Esc and the like change nothing, and a
// drag from the opening press moves the pattern on its release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/panel/pattern_popup.h"

namespace {

using Phase = EPatternPopupPhase;
using Action = EPatternPopupAction;

// One event of a script: d = down, u = up, m = move with the button held, h = move with it up
// (hover), x = dismiss (Esc, a lost capture). `inside` only matters for a press.
struct Event {
    char kind;
    IntPoint point{};
    bool inside = true;
};

struct Step {
    Action action;
    Phase phase;
};

Step Apply(CPatternPopupState& state, const Event& e) {
    Action action = Action::kNothing;
    switch (e.kind) {
        case 'd': action = state.ButtonDown(e.point, e.inside); break;
        case 'u': action = state.ButtonUp(); break;
        case 'm': action = state.Move(e.point, true); break;
        case 'h': action = state.Move(e.point, false); break;
        case 'x': action = state.Dismiss(); break;
        default: ADD_FAILURE() << "unknown event " << e.kind;
    }
    return {action, state.Phase()};
}

constexpr IntPoint kPress{100, 80};
constexpr IntPoint kThreshold{4, 4};

TEST(PatternPopup, ScriptsOfClicksTapsAndDrags) {
    const struct {
        const char* name;
        std::vector<Event> events;
        std::vector<Step> steps;  // after each event
    } cases[] = {
        {"a quick click opens the popup and leaves it open",
         {{'u'}, {'h', {300, 200}}, {'h', {20, 10}}},
         {{Action::kNothing, Phase::kOpen}, {Action::kNothing, Phase::kOpen}, {Action::kNothing, Phase::kOpen}}},
        {"a tap that jitters within the drag threshold is a click",
         {{'m', {103, 77}}, {'m', {96, 84}}, {'u'}},
         {{Action::kNothing, Phase::kOpeningPress}, {Action::kNothing, Phase::kOpeningPress},
          {Action::kNothing, Phase::kOpen}}},
        {"then a click inside moves the pattern on its release",
         {{'u'}, {'d', {30, 40}, true}, {'u'}},
         {{Action::kNothing, Phase::kOpen}, {Action::kFollow, Phase::kDragging}, {Action::kMove, Phase::kClosed}}},
        {"a press inside may drag before its release",
         {{'u'}, {'d', {30, 40}, true}, {'m', {31, 40}}, {'m', {60, 70}}, {'u'}},
         {{Action::kNothing, Phase::kOpen}, {Action::kFollow, Phase::kDragging}, {Action::kFollow, Phase::kDragging},
          {Action::kFollow, Phase::kDragging}, {Action::kMove, Phase::kClosed}}},
        {"a click outside closes on its release and changes nothing",
         {{'u'}, {'d', {-50, 40}, false}, {'m', {-40, 40}}, {'u'}},
         {{Action::kNothing, Phase::kOpen}, {Action::kNothing, Phase::kDismissing},
          {Action::kNothing, Phase::kDismissing}, {Action::kCancel, Phase::kClosed}}},
        {"Esc closes the open popup and changes nothing",
         {{'u'}, {'x'}, {'d', {30, 40}, true}, {'u'}},
         {{Action::kNothing, Phase::kOpen}, {Action::kCancel, Phase::kClosed}, {Action::kNothing, Phase::kClosed},
          {Action::kNothing, Phase::kClosed}}},
        {"holding and dragging from the opening press moves the pattern on the release",
         {{'m', {110, 80}}, {'m', {200, 150}}, {'u'}},
         {{Action::kFollow, Phase::kDragging}, {Action::kFollow, Phase::kDragging}, {Action::kMove, Phase::kClosed}}},
        {"a drag past the threshold on one axis only",
         {{'m', {100, 75}}, {'u'}},
         {{Action::kFollow, Phase::kDragging}, {Action::kMove, Phase::kClosed}}},
        {"Esc during the drag changes nothing",
         {{'m', {150, 120}}, {'x'}, {'u'}},
         {{Action::kFollow, Phase::kDragging}, {Action::kCancel, Phase::kClosed}, {Action::kNothing, Phase::kClosed}}},
        {"a release not seen during the drag: the next move ends it there",
         {{'m', {150, 120}}, {'h', {160, 130}}},
         {{Action::kFollow, Phase::kDragging}, {Action::kMove, Phase::kClosed}}},
        {"the opening release not seen: a move without the button leaves the popup open",
         {{'h', {180, 90}}, {'h', {20, 20}}},
         {{Action::kNothing, Phase::kOpen}, {Action::kNothing, Phase::kOpen}}},
        {"the opening release not seen: the next press is the popup's click",
         {{'d', {30, 40}, true}, {'u'}},
         {{Action::kFollow, Phase::kDragging}, {Action::kMove, Phase::kClosed}}},
        {"a press outside whose release is not seen still closes unchanged",
         {{'u'}, {'d', {400, 400}, false}, {'h', {400, 400}}},
         {{Action::kNothing, Phase::kOpen}, {Action::kNothing, Phase::kDismissing}, {Action::kCancel, Phase::kClosed}}},
        {"a stray release while open does nothing",
         {{'u'}, {'u'}, {'h', {10, 10}}},
         {{Action::kNothing, Phase::kOpen}, {Action::kNothing, Phase::kOpen}, {Action::kNothing, Phase::kOpen}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.events.size(), c.steps.size());
        CPatternPopupState state(kPress, kThreshold);
        EXPECT_EQ(state.Phase(), Phase::kOpeningPress);
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            SCOPED_TRACE("event " + std::to_string(i) + " '" + c.events[i].kind + "'");
            const Step step = Apply(state, c.events[i]);
            EXPECT_EQ(step.action, c.steps[i].action);
            EXPECT_EQ(step.phase, c.steps[i].phase);
        }
    }
}

// Once closed, the popup answers nothing more: the code it closed with stays the one it returns.
TEST(PatternPopup, ClosedAnswersNothing) {
    for (const bool moved : {false, true}) {
        CPatternPopupState state(kPress, kThreshold);
        state.ButtonUp();
        state.ButtonDown({10, 10}, moved);
        EXPECT_EQ(state.ButtonUp(), moved ? Action::kMove : Action::kCancel);
        for (const Event& e : {Event{'d', {10, 10}}, Event{'m', {50, 50}}, Event{'h', {5, 5}}, Event{'u'}, Event{'x'}}) {
            SCOPED_TRACE(std::string(1, e.kind));
            const Step step = Apply(state, e);
            EXPECT_EQ(step.action, Action::kNothing);
            EXPECT_EQ(step.phase, Phase::kClosed);
        }
    }
}

}  // namespace
