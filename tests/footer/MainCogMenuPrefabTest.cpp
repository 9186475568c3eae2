/*
 * Checks the gear's menu, the scale steps it sets and the About box it opens. Some tests run a
 * menu item's action directly through choose(); one sends real pointer events to the open menu
 * windows and pumps the message loop until they take effect. Open menus and boxes are found by
 * searching the desktop's windows. The scale is global to the process, and the fixture's
 * destructor puts it back to 1, so a test may leave it changed.
 */
#include "tests/footer/FooterTestSupport.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/helpers/MessageLoop.h"
#include "vlib/gui/MainCogMenuPrefab.h"
#include "vlib/gui/MainFooterPrefab.h"
#include "vlib/gui/Palette.h"

#include "BuildSettings.h"

using namespace footer_testing;
using namespace gui_testing;
using testing_helpers::runMessageLoop;
using testing_helpers::runMessageLoopUntil;

namespace
{

using MainCogMenuPrefabTest = FooterTest;

// The order matters: the same index picks the expected scale in one test and the item's child
// component in the open menu in another.
const juce::StringArray stepTexts { "50%", "75%", "100%", "125%", "150%", "175%", "200%" };

struct MenuEntry
{
    juce::String text;
    bool ticked, enabled, hasAction;
    // Owned by the menu the entry was read from, so an entry must not be used after that menu is
    // gone.
    const juce::PopupMenu* subMenu;
};

std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.text, item.isTicked, item.isEnabled, item.action != nullptr, item.subMenu.get() });
    }
    return entries;
}

juce::StringArray tickedSteps (const juce::PopupMenu& menu)
{
    juce::StringArray ticked;
    // The steps hang under the second item. at() throws if the menu is shorter, rather than
    // reading past its end.
    for (const auto& entry : entriesOf (*entriesOf (menu).at (1).subMenu))
        if (entry.ticked)
            ticked.add (entry.text);
    return ticked;
}

// Runs the action of one item of a menu, as the menu does once the user has picked it.
void choose (const juce::PopupMenu& menu, const juce::StringArray& path)
{
    // Walks down one submenu per path element and runs the action of the last. { "Scaling", "150%"
    // } enters the submenu at level 0 and acts at level 1. The last item must have an action.
    const auto* current = &menu;

    for (int level = 0; level < path.size(); ++level)
    {
        const juce::PopupMenu::Item* found = nullptr;
        // Stops at the first item whose text matches. The item belongs to the menu, so the pointer
        // outlives the iterator.
        for (juce::PopupMenu::MenuItemIterator it (*current); found == nullptr && it.next();)
            if (it.getItem().text == path[level])
                found = &it.getItem();

        // A missing item, or one on the way without a submenu, fails the test and returns before
        // anything is called.
        if (found == nullptr || (level < path.size() - 1 && found->subMenu == nullptr))
        {
            ADD_FAILURE() << "no item " << path[level];
            return;
        }

        if (level == path.size() - 1)
            found->action();
        else
            current = found->subMenu.get();
    }
}

template <typename ComponentType>
juce::Array<ComponentType*> desktopWindowsOf (std::function<bool (juce::Component&)> matches)
{
    juce::Array<ComponentType*> found;
    auto& desktop = juce::Desktop::getInstance();

    // The cast filters by type before matches() sees the component. Results keep the desktop's
    // order, which the [0] and [1] in the tests rely on.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = dynamic_cast<ComponentType*> (desktop.getComponent (i)); c != nullptr && matches (*c))
            found.add (c);

    return found;
}

juce::Array<juce::Component*> menuWindows()
{
    // JUCE gives its popup menu windows this name; their class is private, so the name is the
    // handle.
    return desktopWindowsOf<juce::Component> ([] (juce::Component& c) { return c.getName() == "menu"; });
}

juce::Array<juce::AlertWindow*> alertWindows()
{
    return desktopWindowsOf<juce::AlertWindow> ([] (juce::Component&) { return true; });
}

// A pointer event for a window of its own, such as an open menu, sent through its peer.
void sendToWindow (juce::Component& window, juce::Point<float> local, juce::ModifierKeys modifiers)
{
    // An open JUCE menu also polls the pointer's position and buttons on a timer, so the global
    // state has to agree with the event. The modifiers stay set afterwards; a press must be
    // followed by a release.
    juce::Desktop::setMousePosition (window.localPointToGlobal (local).roundToInt());
    juce::ModifierKeys::currentModifiers = modifiers;
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local, modifiers,
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
}

juce::Point<float> centreOfItem (juce::Component& menuWindow, int index)
{
    // A child's bounds are relative to its window, which is the local position sendToWindow()
    // expects.
    return menuWindow.getChildComponent (index)->getBounds().getCentre().toFloat();
}

// The footer and the open menus as they lie on the screen, over the window's background.
juce::Image paintScreenArea (const juce::Array<juce::Component*>& windows, float scale)
{
    juce::Rectangle<int> area;
    for (auto* w : windows)
        area = area.isEmpty() ? w->getScreenBounds() : area.getUnion (w->getScreenBounds());

    // Sized in pixels: an area of 600 by 300 at scale 2 gives an image of 1200 by 600.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) area.getWidth() * scale),
                       juce::roundToInt ((float) area.getHeight() * scale), true);
    juce::Graphics g (image);
    g.fillAll (vlib::Palette::windowBackground);

    // Later windows are drawn over earlier ones, so pass them from back to front.
    for (auto* w : windows)
    {
        // The distance from the area's corner, in pixels: a window 10 to the right of it lands at
        // x = 20 at scale 2.
        const auto offset = (w->getScreenPosition() - area.getPosition()).toFloat() * scale;
        g.drawImageAt (paintToImage (*w, scale), juce::roundToInt (offset.x), juce::roundToInt (offset.y));
    }

    return image;
}

// The plug-in window the footer lives in, on the desktop.
struct PluginWindow : public juce::Component
{
    PluginWindow()
    {
        addAndMakeVisible (*footer);
        setSize (584, 340);
        footer->setBounds (getLocalBounds().removeFromBottom (25));
    }

    ~PluginWindow() override
    {
        // The footer goes first, while the window is still whole and on the desktop. The short run
        // of the loop then delivers whatever its removal has posted.
        footer = nullptr;
        runMessageLoop (20);
    }

    std::unique_ptr<vlib::MainFooterPrefab> footer = std::make_unique<vlib::MainFooterPrefab> ("Calmor Primo");
    // Initialised before the constructor's body, so it receives the window while that is still
    // empty and without a size.
    DesktopMouse onDesktop { *this, { 200, 200 } };
};

//==============================================================================
TEST_F (MainCogMenuPrefabTest, MenuOffersAboutThenScalingFrom50To200Percent)
{
    vlib::MainCogMenuPrefab cog;
    const auto menu = cog.makeMenu();
    const auto entries = entriesOf (menu);

    // Fatal, because the lines below index both entries; the null check on the submenu is fatal
    // for the same reason.
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].text, "About");
    EXPECT_TRUE (entries[0].hasAction);
    EXPECT_EQ (entries[0].subMenu, nullptr);
    EXPECT_EQ (entries[1].text, "Scaling");
    EXPECT_TRUE (entries[1].enabled);
    ASSERT_NE (entries[1].subMenu, nullptr);

    juce::StringArray texts;
    for (const auto& step : entriesOf (*entries[1].subMenu))
    {
        texts.add (step.text);
        EXPECT_TRUE (step.enabled && step.hasAction) << step.text;
    }
    EXPECT_EQ (texts, stepTexts);

    EXPECT_EQ (cog.getTitle(), "Main settings");
}

TEST_F (MainCogMenuPrefabTest, TickMarksTheStepEqualToTheScaleInForce)
{
    // clang-format off
    const struct
    {
        float scale;
        // Null means that no step is ticked. 1.2500001f is the float next above 1.25, so even the
        // smallest difference must leave the 125% step unticked.
        const char* ticked;
    } cases[] = { { 1.0f, "100%" }, { 0.5f, "50%" }, { 0.75f, "75%" }, { 1.25f, "125%" }, { 1.75f, "175%" },
                  { 2.0f, "200%" }, { 1.1f, nullptr }, { 1.2500001f, nullptr } };
    // clang-format on

    vlib::MainCogMenuPrefab cog;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        juce::Desktop::getInstance().setGlobalScaleFactor (c.scale);
        // A fresh menu for each case, since a menu already made keeps the ticks it was made with.
        EXPECT_EQ (tickedSteps (cog.makeMenu()), c.ticked != nullptr ? juce::StringArray (c.ticked) : juce::StringArray());
    }
}

TEST_F (MainCogMenuPrefabTest, EveryStepSetsItsExactScale)
{
    vlib::MainCogMenuPrefab cog;
    // Multiples of a quarter are exact in a float, so the test can compare with equality.
    const float scales[] = { 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f };

    for (int i = 0; i < stepTexts.size(); ++i)
    {
        SCOPED_TRACE (stepTexts[i]);
        // Starts from a scale other than the one picked, so a step that did nothing would be
        // noticed: 50% starts at 2, the others at 0.5.
        juce::Desktop::getInstance().setGlobalScaleFactor (i == 0 ? 2.0f : 0.5f);
        choose (cog.makeMenu(), { "Scaling", stepTexts[i] });
        EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), scales[i]);
        EXPECT_EQ (tickedSteps (cog.makeMenu()), juce::StringArray (stepTexts[i]));
    }
}

TEST_F (MainCogMenuPrefabTest, GearOpensTheMenuAndPicking150PercentScalesEveryWindow)
{
    vlib::MainFooterPrefab footer ("Calmor Primo");
    footer.setSize (584, 25);
    // A second footer with a desktop window of its own shows that the new scale reaches windows
    // other than the one clicked.
    vlib::MainFooterPrefab otherEditorsFooter ("Calmor Primo");
    otherEditorsFooter.setBounds (100, 500, 584, 25);

    {
        DesktopMouse mouse (footer, { 100, 300 });
        otherEditorsFooter.addToDesktop (0);
        mouse.click (footer.cogMenu.getBounds().getCentre().toFloat());
        // The menu appears only once messages are handled, hence the wait. It is fatal because the
        // next line takes the first window.
        ASSERT_TRUE (runMessageLoopUntil ([] { return menuWindows().size() == 1; }));

        // The menu opens at the gear.
        auto* menu = menuWindows()[0];
        const auto gear = footer.cogMenu.getScreenBounds();
        EXPECT_LE (std::abs (menu->getY() - gear.getBottom()), 2) << menu->getScreenBounds().toString();
        // Sideways the menu may open to either side, so its left edge can lie anywhere from one
        // menu width left of the gear to the gear's right edge.
        EXPECT_TRUE (menu->getX() >= gear.getX() - menu->getWidth() && menu->getX() <= gear.getRight());

        // Resting on "Scaling" opens the steps.
        sendToWindow (*menu, centreOfItem (*menu, 1), {});
        ASSERT_TRUE (runMessageLoopUntil ([] { return menuWindows().size() == 2; }));
        auto* steps = menuWindows()[1];
        ASSERT_EQ (steps->getNumChildComponents(), stepTexts.size());
        runMessageLoop (300);

        EXPECT_TRUE (savePicture (paintScreenArea ({ &footer, menu, steps }, 2.0f), "settings-menu-open.png").existsAsFile());

        const auto step150 = centreOfItem (*steps, stepTexts.indexOf ("150%"));
        // Move, press and release, with the loop run in between so the menu sees each as a
        // separate state; the release makes the choice.
        sendToWindow (*steps, step150, {});
        runMessageLoop (50);
        sendToWindow (*steps, step150, juce::ModifierKeys::leftButtonModifier);
        runMessageLoop (20);
        sendToWindow (*steps, step150, {});
        // Clears the global modifiers so that no later event seems to have a button held.
        juce::ModifierKeys::currentModifiers = {};

        // The action runs after the release has been handled, so the scale is awaited rather than
        // read at once.
        ASSERT_TRUE (runMessageLoopUntil ([] { return juce::Desktop::getInstance().getGlobalScaleFactor() == 1.5f; }));
        EXPECT_TRUE (runMessageLoopUntil ([] { return menuWindows().isEmpty(); }));

        EXPECT_EQ (otherEditorsFooter.getDesktopScaleFactor(), 1.5f);
        otherEditorsFooter.removeFromDesktop();
    }

    EXPECT_EQ (tickedSteps (footer.cogMenu.makeMenu()), juce::StringArray ("150%"));

    // Picking the step in force again leaves the scale as it is.
    choose (footer.cogMenu.makeMenu(), { "Scaling", "150%" });
    EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.5f);
    EXPECT_EQ (tickedSteps (footer.cogMenu.makeMenu()), juce::StringArray ("150%"));
}

TEST_F (MainCogMenuPrefabTest, AboutMessageNamesProductVersionRightsSiteAndTrademarks)
{
    const auto message = vlib::MainCogMenuPrefab::makeAboutMessage();
    EXPECT_TRUE (message.endsWith ("\n"));

    const auto lines = juce::StringArray::fromLines (message);
    // The closing newline yields the tenth, empty entry. Fatal, as lines[3] is read below.
    ASSERT_EQ (lines.size(), 10) << message;

    // lines[3] is compared with itself here because it changes with the build year; the checks
    // after this one cover it.
    const juce::StringArray expected { "Varnel Audio - Calmor Primo",
                                       "Version 3.0.6 x86-64 (AVX2)",
                                       "",
                                       lines[3],
                                       vlib::buildSettings::homePage,
                                       "",
                                       "VST is a trademark of Steinberg Media Technologies GmbH.",
                                       "Audio Unit is a trademark of Apple Inc.",
                                       "AAX is a trademark of Avid Technology, Inc.",
                                       "" };
    EXPECT_EQ (lines, expected);

    // The rights line carries the build's year.
    const juce::String year (vlib::buildSettings::buildYear);
    // containsOnly() accepts an empty string, so the length check is needed too.
    EXPECT_TRUE (year.containsOnly ("0123456789") && year.length() == 4 && year.getIntValue() >= 2024) << year;
    EXPECT_TRUE (lines[3].contains (" " + year + " ")) << lines[3];
    EXPECT_TRUE (lines[3].contains ("Varnel Audio")) << lines[3];
}

TEST_F (MainCogMenuPrefabTest, AboutBoxOverThePluginWindowClosesWithItsButton)
{
    PluginWindow window;
    auto& cog = window.footer->cogMenu;

    choose (cog.makeMenu(), { "About" });
    ASSERT_EQ (alertWindows().size(), 1);
    auto* box = alertWindows()[0];

    EXPECT_EQ (box->getName(), "About Calmor Primo");
    EXPECT_TRUE (box->isCurrentlyModal());
    // Distance in screen units between the two centres; 2 leaves room for rounding.
    EXPECT_LE (box->getScreenBounds().getCentre().getDistanceFrom (window.getScreenBounds().getCentre()), 2)
        << "centred on the plug-in window";

    juce::Array<juce::TextButton*> buttons;
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.add (button);

    ASSERT_EQ (buttons.size(), 1);
    EXPECT_EQ (buttons[0]->getButtonText(), "Close");

    EXPECT_TRUE (savePicture (paintToImage (*box, 2.0f), "about-box.png").existsAsFile());

    // triggerClick() only posts the click, so the box closes once the loop runs.
    buttons[0]->triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([] { return alertWindows().isEmpty(); }));

    // After the user closed it, About opens a new box.
    choose (cog.makeMenu(), { "About" });
    // This box is still open when the test ends and closes with the window, as the next test
    // checks.
    EXPECT_EQ (alertWindows().size(), 1);
}

TEST_F (MainCogMenuPrefabTest, ChoosingAboutTwiceLeavesOneBoxAndClosingTheWindowClosesIt)
{
    auto window = std::make_unique<PluginWindow>();
    auto& cog = window->footer->cogMenu;

    choose (cog.makeMenu(), { "About" });
    ASSERT_EQ (alertWindows().size(), 1);
    // Turns null when the box is deleted, which a plain pointer could not show.
    juce::Component::SafePointer<juce::AlertWindow> first (alertWindows()[0]);

    choose (cog.makeMenu(), { "About" });
    runMessageLoop (20);
    EXPECT_EQ (first.getComponent(), nullptr);
    ASSERT_EQ (alertWindows().size(), 1);
    EXPECT_TRUE (alertWindows()[0]->isCurrentlyModal());

    window = nullptr;
    // Needs no wait of its own, since the window's destructor has already run the loop.
    EXPECT_TRUE (alertWindows().isEmpty());
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (MainCogMenuPrefabTest, MenuPickedAfterTheButtonIsGoneDoesNothing)
{
    auto cog = std::make_unique<vlib::MainCogMenuPrefab>();
    const auto menu = cog->makeMenu();
    cog = nullptr;

    // The menu is a separate object and keeps its actions, so this one really runs and has to
    // notice that its button no longer exists.
    choose (menu, { "About" });
    EXPECT_TRUE (alertWindows().isEmpty());
}

} // namespace
