// The application menu's values and what Linux draws of them, and its installation on the
// in-memory runtime.

#include "window_shell/menu.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "sample_menu.h"
#include "window_shell/fatal_error.h"
#include "window_shell/testing/test_app.h"

namespace kelvorin::shell {
namespace {

using enum PredefinedItem;
using test::sample_menu;
using testing::TestApp;

// The sixteen kinds the loops below iterate over; a kind absent from this array goes unchecked by
// all of them.
constexpr PredefinedItem ALL_ITEMS[] = {
    About, Separator, Services, Hide,  HideOthers, ShowAll,    Quit,     Undo,
    Redo,  Cut,       Copy,     Paste, SelectAll,  Fullscreen, Minimize, Maximize};

// Converts each kind to a MenuItem through the same implicit conversion sample_menu relies on, so
// every item gets whatever label that conversion gives it.
std::vector<MenuItem> items(std::initializer_list<PredefinedItem> kinds) {
  return {kinds.begin(), kinds.end()};
}

// Joins the kinds' names with bare commas and ignores labels. {Quit, Separator} gives
// "Quit,Separator" and an empty list gives "", so comparisons of these strings check only the
// kinds and their order.
std::string names(const std::vector<MenuItem>& list) {
  std::string text;
  for (const MenuItem& item : list) {
    if (!text.empty()) text += ",";
    text += predefined_item_name(item.kind);
  }
  return text;
}

// std::set::insert puts false in .second when the name was already seen, so any two kinds sharing
// a name fail here, and the message shows the repeated name.
TEST(MenuValues, EveryItemHasItsOwnName) {
  std::set<std::string_view> seen;
  for (PredefinedItem kind : ALL_ITEMS) {
    EXPECT_TRUE(seen.insert(predefined_item_name(kind)).second) << predefined_item_name(kind);
  }
}

TEST(MenuValues, DefaultLabels) {
  struct Case {
    PredefinedItem kind;
    std::string_view label;
  };
  // About and Hide build their labels from the application name passed to default_label; Separator
  // is expected to have an empty label.
  for (const Case& c : std::initializer_list<Case>{
           {About, "About Kelvorin"},
           {Separator, ""},
           {Services, "Services"},
           {Hide, "Hide Kelvorin"},
           {HideOthers, "Hide Others"},
           {ShowAll, "Show All"},
           {Quit, "Quit"},
           {Undo, "Undo"},
           {Redo, "Redo"},
           {Cut, "Cut"},
           {Copy, "Copy"},
           {Paste, "Paste"},
           {SelectAll, "Select All"},
           {Fullscreen, "Full Screen"},
           {Minimize, "Minimize"},
           {Maximize, "Maximize"},
       }) {
    EXPECT_EQ(default_label(c.kind, "Kelvorin"), c.label) << predefined_item_name(c.kind);
  }
}

// Exactly Services, Hide, HideOthers and ShowAll are expected to be left out; every other kind in
// ALL_ITEMS must be drawn.
TEST(MenuValues, OnlyTheMacOsItemsAreLeftOutOnLinux) {
  const std::set<PredefinedItem> left_out{Services, Hide, HideOthers, ShowAll};
  for (PredefinedItem kind : ALL_ITEMS) {
    EXPECT_EQ(drawn_on_linux(kind), !left_out.contains(kind)) << predefined_item_name(kind);
  }
}

TEST(MenuValues, DrawnItemsDropMacOsItemsAndStraySeparators) {
  struct Case {
    std::vector<MenuItem> given;
    std::string drawn;
  };
  // Besides the four kinds not drawn on Linux, leading and trailing separators go, and adjacent
  // ones collapse to one. Separators stranded by dropped items go too: {Hide, Separator, Quit}
  // loses Hide, then the now-leading separator, leaving "Quit".
  for (const Case& c : std::initializer_list<Case>{
           {sample_menu().submenus[0].items, "About,Separator,Quit"},
           {items({Undo, Redo, Separator, Cut, Copy, Paste, SelectAll}),
            "Undo,Redo,Separator,Cut,Copy,Paste,SelectAll"},
           {items({}), ""},
           {items({Separator}), ""},
           {items({Separator, Separator, Quit}), "Quit"},
           {items({Quit, Separator, Separator}), "Quit"},
           {items({Quit, Separator, Separator, About}), "Quit,Separator,About"},
           {items({Services, Hide, HideOthers, ShowAll}), ""},
           {items({Separator, Services, Separator, Hide, Separator}), ""},
           {items({Hide, Separator, Quit}), "Quit"},
           {items({Quit, Separator, ShowAll}), "Quit"},
           {items({Minimize, Maximize}), "Minimize,Maximize"},
       }) {
    // The submenu title "t" plays no part in what is drawn.
    EXPECT_EQ(names(drawn_items(Submenu{"t", c.given})), c.drawn) << names(c.given);
  }
}

TEST(MenuValues, DrawnItemsKeepTheirLabels) {
  Submenu submenu{"Kelvorin", {MenuItem{About, "Kelvorin"}, MenuItem{Quit, "Leave"}}};
  // Compares whole items, so custom labels such as "Leave" on Quit pass through the filtering
  // unchanged.
  EXPECT_EQ(drawn_items(submenu), submenu.items);
}

TEST(AppMenu, NothingIsInstalledBeforeTheFirstMenu) {
  TestApp app;
  app.start();
  // app_menu() stays an empty optional until a set_app_menu call succeeds.
  EXPECT_FALSE(app.app_menu().has_value());
}

TEST(AppMenu, TheInstalledMenuIsKeptAsGivenAndReplacedByTheNext) {
  TestApp app;
  app.start();
  ASSERT_TRUE(app.handle().set_app_menu(sample_menu()).has_value());
  ASSERT_TRUE(app.app_menu().has_value());
  EXPECT_EQ(*app.app_menu(), sample_menu());
  const std::vector<std::string> titles{"Kelvorin", "Edit", "View", "Window"};
  for (std::size_t i = 0; i < titles.size(); ++i) {
    EXPECT_EQ(app.app_menu()->submenus.at(i).title, titles[i]);
  }
  EXPECT_EQ(names(app.app_menu()->submenus[0].items),
            "About,Separator,Services,Separator,Hide,HideOthers,ShowAll,Separator,Quit");

  // A menu with one submenu replaces the whole previous menu rather than merging into it.
  const Menu smaller{{{"Edit", items({Copy})}}};
  ASSERT_TRUE(app.handle().set_app_menu(smaller).has_value());
  EXPECT_EQ(*app.app_menu(), smaller);
  // No window operation is involved.
  EXPECT_TRUE(app.operations().empty());
}

TEST(AppMenu, ARefusedMenuIsAnErrorAndLeavesTheOneBefore) {
  TestApp app;
  app.start();
  const Menu first{{{"Edit", items({Copy})}}};
  ASSERT_TRUE(app.handle().set_app_menu(first).has_value());
  // Every set_app_menu after this fails with the given error until accept_app_menu is called.
  app.refuse_app_menu(Error("no menu today"));
  auto refused = app.handle().set_app_menu(sample_menu());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "no menu today");
  // The failed call leaves the earlier menu installed.
  EXPECT_EQ(app.app_menu(), first);

  app.accept_app_menu();
  ASSERT_TRUE(app.handle().set_app_menu(sample_menu()).has_value());
  EXPECT_EQ(app.app_menu(), sample_menu());
}

TEST(AppMenu, AFailingMenuInTheSetupStepLeavesTheWindowOpen) {
  Builder builder;
  builder.setup([](const AppHandle& app) -> std::expected<void, Error> {
    WindowSettings settings;
    settings.label = "main";
    if (auto window = build_window(app, settings); !window) return std::unexpected(window.error());
    // Reached only after "main" was built, so the refusal set below hits a setup step that has
    // already opened a window.
    return app.set_app_menu(sample_menu());
  });
  TestApp app(std::move(builder));
  app.refuse_app_menu(Error("refused"));
  // The setup's error makes start throw FatalError. The window built first stays recorded, and no
  // menu is installed.
  EXPECT_THROW(app.start(), FatalError);
  EXPECT_NE(app.window_settings("main"), nullptr);
  EXPECT_FALSE(app.app_menu().has_value());
}

TEST(AppMenu, AnotherThreadWaitsForTheUiThreadToInstallIt) {
  TestApp app;
  app.start();
  std::optional<std::expected<void, Error>> result;
  std::atomic<bool> done{false};
  // The handle is copied into the worker. Its set_app_menu is expected to finish only once the
  // test thread pumps the UI queue through run_until, which is why run_until comes before join.
  std::thread worker([&, handle = app.handle()] {
    result = handle.set_app_menu(sample_menu());
    done = true;
  });
  ASSERT_TRUE(app.run_until([&] { return done.load(); }));
  worker.join();
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->has_value());
  EXPECT_EQ(app.app_menu(), sample_menu());
}

}  // namespace
}  // namespace kelvorin::shell
