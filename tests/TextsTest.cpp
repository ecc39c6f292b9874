// The timed texts as the host sees them drawn, and the help messages.

#include "tests/sim/TaxiFixture.h"

namespace taxi {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class TextsTest : public sim::TaxiTest {
  protected:
    void ShowLabel(const char* text) {
        state.destinationLabel.text.Assign(text);
        state.destinationLabel.visible = true;
    }
    void ShowNotice(const char* text) {
        state.fareNotice.text.Assign(text);
        state.fareNotice.visible = true;
    }
    // The seven style calls that the label and the notice share. Scale is the second, and tests
    // that index into the log count on that: a step added or moved here shifts their indices.
    static std::vector<std::string> CommonSteps(const std::string& scale, const char* colour) {
        return {"TextStyle Begin()",
                "TextStyle Scale(" + scale + ")",
                "TextStyle CommonA()",
                "TextStyle CommonFlag(1)",
                "TextStyle BackColour(0, 0, 0, 255)",
                "TextStyle StyleValue(0)",
                std::string("TextStyle Colour(") + colour + ")"};
    }
    // Eleven calls: three for the margin, the seven shared steps, then the print, which comes
    // last.
    static std::vector<std::string> LabelDraw(const std::string& scale, const char* colour,
                                              const std::string& print) {
        std::vector<std::string> calls = {"TextStyle LeftMarginA()", "TextStyle LeftMarginB()",
                                          "TextStyle LeftMarginC()"};
        for (const auto& step : CommonSteps(scale, colour)) calls.push_back(step);
        calls.push_back(print);
        return calls;
    }
};

TEST_F(TextsTest, NothingVisibleDrawsNothing) {
    // Text without the visible flag must not reach the host, not even as style calls.
    state.destinationLabel.text.Assign("Portland Docks (Portland)");
    Draw();
    EXPECT_THAT(host.calls, IsEmpty());
}

TEST_F(TextsTest, TheLabelSitsAtTheLeftMarginScaledByTheReferenceHeight) {
    ShowLabel("Portland Docks (Portland)");
    Draw();  // before the first reset the reference height is 1080
    EXPECT_THAT(host.calls, ElementsAreArray(LabelDraw(
                                "0.75, 1.25", "232, 156, 38, 255",
                                "HostPrintText(25, 815, \"Portland Docks (Portland)\")")));
    host.TakeCalls();

    Reset();
    ShowLabel("Portland Docks (Portland)");
    state.destinationLabel.colour = confirmTextColour;
    Draw();
    // After the reset the reference height is 900, so sizes and offsets grow by 1080 / 900 = 1.2:
    // scale 0.75 becomes 0.9, the margin 25 becomes 30, and the distance from the bottom edge goes
    // from 1080 - 815 = 265 to 318, which gives 762.
    EXPECT_THAT(host.calls, ElementsAreArray(LabelDraw(
                                "0.9, 1.5", "187, 100, 52, 255",
                                "HostPrintText(30, 762, \"Portland Docks (Portland)\")")));
}

TEST_F(TextsTest, BothTextsDrawLabelFirstEachWithItsOwnSteps) {
    Reset();
    ShowLabel("Capital Autos (Portland)");
    ShowNotice("Cab fare $57");
    state.fareNotice.colour = confirmTextColour;  // the notice is always drawn in the default
    Draw();
    std::vector<std::string> expected = LabelDraw(
        "0.9, 1.5", "232, 156, 38, 255", "HostPrintText(30, 762, \"Capital Autos (Portland)\")");
    for (const char* step :
         {"TextStyle CentreA()", "TextStyle CentreB()", "TextStyle CentreWidth(1920)"}) {
        expected.push_back(step);
    }
    for (const auto& step : CommonSteps(sim::FormatFloat(1920.0f / 1920.0f * 0.8f * 1.5f) + ", " +
                                            sim::FormatFloat(1080.0f / 1080.0f * 1.35f * 1.5f),
                                        "232, 156, 38, 255")) {
        expected.push_back(step);
    }
    expected.push_back("HostPrintText(960, 864, \"Cab fare $57\")");
    EXPECT_THAT(host.calls, ElementsAreArray(expected));
    // Pins the scale as a literal, since the expectation above repeats the formula. Counted from
    // the end, the notice's print is 1 and its Scale is 7.
    EXPECT_EQ(host.calls[host.calls.size() - 7], "TextStyle Scale(1.2, 2.025)");
}

TEST_F(TextsTest, LayoutsFollowTheScreenSizeOfEachFrame) {
    struct Case {
        std::int32_t width, height;
        const char* label;   // print of the label after a reset (r = 900)
        const char* notice;  // print of the fare notice
    };
    // Label offsets of 30 and 318 scale by the smaller side over 1080. At 800 x 600 they are 16.67
    // and 176.67, cut to 16 and 176, so y is 600 - 176 = 424. The notice sits at half the width
    // and 0.8 of the height.
    const Case cases[] = {
        {1280, 720, "HostPrintText(20, 508, \"A\")", "HostPrintText(640, 576, \"B\")"},
        {800, 600, "HostPrintText(16, 424, \"A\")", "HostPrintText(400, 480, \"B\")"},
        // Portrait: the margin scales by the width, the centre by each side separately.
        {1080, 1920, "HostPrintText(30, 1602, \"A\")", "HostPrintText(540, 1536, \"B\")"},
    };
    Reset();
    for (const Case& c : cases) {
        host.screenWidth = c.width;
        host.screenHeight = c.height;
        ShowLabel("A");
        ShowNotice("B");
        Draw();
        const std::vector<std::string> calls = host.TakeCalls();
        // Two texts of eleven calls each. The assertion stops the test before a shorter log is
        // indexed out of range.
        ASSERT_EQ(calls.size(), 22u);
        EXPECT_EQ(calls[10], c.label);
        EXPECT_EQ(calls[21], c.notice);
    }
    // Still drawn at 1080 x 1920, the last size of the loop, so that case must stay last. The
    // label's scale ignores the screen size, while the notice's becomes 0.675 by 3.6.
    const std::vector<std::string> portrait = {
        "TextStyle Scale(0.9, 1.5)", "TextStyle Scale(" +
                                         sim::FormatFloat(1080.0f / 1920.0f * 0.8f * 1.5f) + ", " +
                                         sim::FormatFloat(1920.0f / 1080.0f * 1.35f * 1.5f) + ")"};
    ShowLabel("A");
    ShowNotice("B");
    Draw();
    EXPECT_EQ(host.calls[4], portrait[0]);
    EXPECT_EQ(host.calls[15], portrait[1]);
}

TEST_F(TextsTest, AnUnknownLayoutDrawsAtTheOriginAtScaleOne) {
    ShowLabel("X");
    state.destinationLabel.layout = static_cast<TextLayout>(7);
    Draw();
    // Neither margin nor centre calls are expected, just the shared steps and the print.
    EXPECT_THAT(host.calls, ElementsAreArray([] {
                    auto calls = CommonSteps("1, 1", "232, 156, 38, 255");
                    calls.push_back("HostPrintText(0, 0, \"X\")");
                    return calls;
                }()));
}

TEST_F(TextsTest, PrintedBytesAreWidenedWithTheirSign) {
    // As a signed char, 0xE9 is -23 and widens to 0xFFE9; 0x7F is positive and stays 0x007F.
    taxi.PrintText("a\x7F\xE9", 1.5f, 2.5f);
    EXPECT_THAT(host.calls, ElementsAre("HostPrintText(1.5, 2.5, \"a\\u007F\\uFFE9\")"));
}

TEST_F(TextsTest, HelpMessagesReachTheHelpBoxWhole) {
    taxi.ShowHelpMessage(stauntonBridgeMessage);
    taxi.ShowHelpMessage(notEnoughMoneyPrefix, catalogue[9].name);
    EXPECT_THAT(
        host.calls,
        ElementsAre("HostHelpText(\"When the Callahan Bridge is repaired or the tunnel "
                    "constructions are finished you will be able to go to Staunton Island.\", 1)",
                    "HostHelpText(\"You don't have enough money for: Portland Docks "
                    "(Portland)\", 1)"));
}

TEST_F(TextsTest, ShowingTheLabelSetsItsTextTimeAndColourButNotItsVisibility) {
    host.clock = 4242;
    taxi.ShowDestinationLabel(12, 10000, confirmTextColour);
    EXPECT_STREQ(state.destinationLabel.text.CStr(),
                 "Staunton Island War Memorial (Staunton Island)");
    // The start is the host clock at the call, kept apart from the duration rather than added to
    // it.
    EXPECT_EQ(state.destinationLabel.startTime, 4242u);
    EXPECT_EQ(state.destinationLabel.durationMs, 10000u);
    EXPECT_EQ(state.destinationLabel.colour, confirmTextColour);
    EXPECT_FALSE(state.destinationLabel.visible);
}

TEST(FixedText, DecimalsHaveNoSignNoLeadingZerosNoSeparators) {
    struct Case {
        std::uint32_t value;
        const char* text;
    };
    for (const Case& c : {Case{1, "Cab fare $1"}, Case{57, "Cab fare $57"},
                          Case{1000, "Cab fare $1000"}, Case{2147483647, "Cab fare $2147483647"}}) {
        FixedText text;
        text.Assign(cabFarePrefix);
        text.AppendDecimal(c.value);
        EXPECT_STREQ(text.CStr(), c.text);
    }
}

TEST(FixedText, ALongerTextIsCutAtItsCapacity) {
    FixedText text;
    text.Assign(stauntonBridgeMessage);
    EXPECT_EQ(text.Size(), FixedText::capacity);
    // Takes the first capacity characters, so the message must be at least that long. The
    // terminator does not count towards the capacity.
    EXPECT_EQ(std::string(text.CStr()), std::string(stauntonBridgeMessage, FixedText::capacity));
}

}  // namespace
}  // namespace taxi
