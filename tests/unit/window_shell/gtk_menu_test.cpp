// The application menu in the GTK runtime: the menu bar in every window, what its items
// do, and which keys stay with the page. One process per test (tests/tools/with-display).

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "gtk_window_probe.h"
#include "map_page_provider.h"
#include "sample_menu.h"
#include "window_shell/builder.h"
#include "window_shell/detail/app_core.h"
#include "window_shell/window.h"

// Last: X11 headers define macros (None, Status) that clash with the names above.
// clang-format off
#include <gdk/gdkx.h>
// clang-format on

namespace kelvorin::shell {
namespace {

using namespace test;

// Select All and Copy take the paragraph's text, and the textarea is where Paste, Undo, Redo and
// Cut act once it has focus.
const char* const EDIT_PAGE = R"html(<!doctype html><title>edit</title>
  <p id=text>menu copy text</p><textarea id=area></textarea>)html";

// Records the keys that reach the page, and keeps their default actions from running.
const char* const KEYS_PAGE = R"html(<!doctype html><title>keys</title><script>
  window.keys = [];
  addEventListener('keydown', e => {
    if (!e.ctrlKey) return;
    e.preventDefault();
    keys.push((e.shiftKey ? 'Shift+' : '') + 'Ctrl+' + e.key.toUpperCase());
  });
  </script><p>keys</p>)html";

// The product name becomes the first submenu's title and its About item, and the About test reads
// the version back.
AppDefinition definition() {
  AppDefinition def;
  def.config.product_name = "Kelvorin";
  def.config.version = "1.1.3";
  def.config.identifier = "dev.kelvorin.menutest";
  def.pages = std::make_shared<MapPageProvider>(MapPageProvider::Files{
      {"/index.html", "<!doctype html><title>index</title><p>index"},
      {"/edit.html", EDIT_PAGE},
      {"/keys.html", KEYS_PAGE},
  });
  // A 32 by 32 icon, as the definition carries: opaque, with a red first pixel.
  def.default_window_icon = {32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 0xff)};
  // Zeroing bytes 1 and 2 (green and blue) of the all-0xff buffer leaves the first pixel at
  // ff,00,00,ff: red and opaque.
  def.default_window_icon.rgba[1] = 0;
  def.default_window_icon.rgba[2] = 0;
  return def;
}

WindowSettings settings_for(std::string label, std::string start_page) {
  WindowSettings settings;
  // The title is built before the label is moved from. Reversing these lines would title every
  // window "window " plus an empty string, and window_titled finds windows by this title.
  settings.title = "window " + label;
  settings.label = std::move(label);
  settings.start_page = std::move(start_page);
  // A small fixed size is used here; the size test overrides it.
  settings.inner_size = {640, 480};
  return settings;
}

// The items of each submenu of the bar, "-" for a separator, the shortcut after a blank.
std::vector<std::pair<std::string, std::vector<std::string>>> drawn_menu(GtkMenuBar* bar) {
  // Each entry pairs a submenu title with its items, in widget order, so a comparison also checks
  // item order.
  std::vector<std::pair<std::string, std::vector<std::string>>> drawn;
  for (GtkWidget* title : children_of(GTK_WIDGET(bar))) {
    std::vector<std::string> items;
    for (GtkWidget* item : children_of(gtk_menu_item_get_submenu(GTK_MENU_ITEM(title)))) {
      if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
        items.emplace_back("-");
        continue;
      }
      std::string text = item_label(item);
      guint key = 0;
      GdkModifierType modifiers{};
      // The accelerator shown on an item's label is read back. A key of 0 means the item shows no
      // shortcut.
      gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(item))), &key,
                                &modifiers);
      if (key != 0) {
        // GTK formats the key, for example Z with Ctrl and Shift as "Shift+Ctrl+Z", and returns a
        // string that must be g_free'd.
        char* shortcut = gtk_accelerator_get_label(key, modifiers);
        text += std::string(" ") + shortcut;
        g_free(shortcut);
      }
      items.push_back(text);
    }
    drawn.emplace_back(item_label(title), items);
  }
  return drawn;
}

// Whether an accelerator group of `window` binds the key.
bool bound(GtkWindow* window, guint key, GdkModifierType modifiers) {
  // The list of groups belongs to GTK and is not freed here. Only the count of matching entries is
  // used, not the entries themselves.
  for (GSList* group = gtk_accel_groups_from_object(G_OBJECT(window)); group != nullptr;
       group = group->next) {
    guint entries = 0;
    gtk_accel_group_query(GTK_ACCEL_GROUP(group->data), key, modifiers, &entries);
    if (entries > 0) return true;
  }
  return false;
}

class GtkMenuTest : public ::testing::Test {
 protected:
  // The app is shut down through its core before openbox is stopped. Either step is skipped when
  // its test never started it.
  void TearDown() override {
    if (m_app) detail::core_of(m_app->handle()).shut_down();
    if (m_window_manager != 0) kill(m_window_manager, SIGTERM);
  }

  AppHandle start() {
    Builder builder;
    // Records the label of each window whose load finished, which open() waits on.
    builder.on_page_load([this](const WebView& view, const PageLoadEvent& event) {
      if (event.kind == PageLoadKind::Finished) m_loaded.push_back(view.label());
    });
    // The run-event handler is installed through the core during the build, so that events from
    // the start onward reach m_events.
    auto app = build_ready(std::move(builder), definition(), [this](const AppHandle& handle) {
      detail::core_of(handle).set_run_event_handler(
          [this](const AppHandle&, const RunEvent& event) {
            m_events.emplace_back(run_event_name(event));
          });
    });
    EXPECT_TRUE(app.has_value()) << app.error().message;
    m_app.emplace(std::move(*app));
    return m_app->handle();
  }

  // Opens the window, waits for its page and its mapping, and returns its GTK window.
  GtkWindow* open(const std::string& label, const std::string& page) {
    auto window = build_window(m_app->handle(), settings_for(label, page));
    EXPECT_TRUE(window.has_value()) << window.error().message;
    GtkWindow* gtk_window = window_titled("window " + label);
    EXPECT_NE(gtk_window, nullptr);
    if (gtk_window == nullptr) return nullptr;
    // Waiting for both the mapping and the finished load means the callers act on a drawn window
    // with its page in place.
    EXPECT_TRUE(spin_until([&] {
      return gtk_widget_get_mapped(GTK_WIDGET(gtk_window)) &&
             std::find(m_loaded.begin(), m_loaded.end(), label) != m_loaded.end();
    }));
    return gtk_window;
  }

  // The usual start: the application, the sample menu, window "main" on `page`.
  GtkWindow* start_with_menu(const std::string& page) {
    start();
    install();
    return open("main", page);
  }

  // With no argument, the sample menu is installed, and each call replaces the menu installed
  // before it.
  void install(Menu menu = sample_menu()) {
    auto installed = m_app->handle().set_app_menu(std::move(menu));
    ASSERT_TRUE(installed.has_value()) << installed.error().message;
  }

  // Starts openbox, for the items that need a window manager; false when there is none.
  bool start_window_manager() {
    // g_spawn_async takes a non-const argv, hence the cast. G_SPAWN_SEARCH_PATH finds "openbox"
    // through PATH, and a failed spawn makes the caller skip its test.
    gchar* argv[] = {const_cast<gchar*>("openbox"), nullptr};
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                       &m_window_manager, nullptr)) {
      return false;
    }
    // GDK looks for a window manager at most every 15 s: ask the root window directly.
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    return spin_until([&] {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      // Reads one item of the root window's property. It holds exactly one value only once a
      // window manager has set it, and the returned data is freed on each poll.
      XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                         &type, &format, &count, &after, &data);
      if (data != nullptr) XFree(data);
      return count == 1;
    });
  }

  // Empty until start() succeeds, which is how TearDown knows whether there is an app to shut
  // down.
  std::optional<App> m_app;
  // Labels of the windows whose page load finished, in order.
  std::vector<std::string> m_loaded;
  // Names of the run events seen, used to check that Ctrl+Q asked to exit.
  std::vector<std::string> m_events;
  // The openbox process; 0 means none was started.
  GPid m_window_manager = 0;
};

TEST_F(GtkMenuTest, TheMenuBarShowsTheFourSubmenusWithTheirItemsAndShortcuts) {
  GtkWindow* window = start_with_menu("index.html");
  ASSERT_NE(window, nullptr);
  GtkMenuBar* bar = menu_bar_of(window);
  ASSERT_NE(bar, nullptr);
  // The bar is the first child of the window's box, so it sits above the web view.
  EXPECT_EQ(box_children(window).front(), GTK_WIDGET(bar)) << "the bar is above the web view";
  EXPECT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(bar)));

  using Drawn = std::vector<std::pair<std::string, std::vector<std::string>>>;
  EXPECT_EQ(drawn_menu(bar), (Drawn{
                                 {"Kelvorin", {"Kelvorin", "-", "Quit Ctrl+Q"}},
                                 {"Edit",
                                  {"Undo Ctrl+Z", "Redo Shift+Ctrl+Z", "-", "Cut Ctrl+X",
                                   "Copy Ctrl+C", "Paste Ctrl+V", "Select All Ctrl+A"}},
                                 {"View", {"Full Screen F11"}},
                                 {"Window", {"Minimize", "Maximize"}},
                             }));
}

// The edit items show their shortcuts but leave them unbound, so those keys go to the page. Only
// F11 and Ctrl+Q are real accelerators of the window.
TEST_F(GtkMenuTest, OnlyFullScreenAndQuitShortcutsAreBound) {
  GtkWindow* window = start_with_menu("index.html");
  ASSERT_NE(window, nullptr);
  constexpr auto CTRL = GDK_CONTROL_MASK;
  const auto CTRL_SHIFT = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  struct Case {
    guint key;
    GdkModifierType modifiers;
    bool bound;
  };
  for (const Case& c : std::initializer_list<Case>{
           {GDK_KEY_c, CTRL, false},
           {GDK_KEY_x, CTRL, false},
           {GDK_KEY_v, CTRL, false},
           {GDK_KEY_z, CTRL, false},
           {GDK_KEY_z, CTRL_SHIFT, false},
           {GDK_KEY_a, CTRL, false},
           {GDK_KEY_F11, GdkModifierType{}, true},
           {GDK_KEY_q, CTRL, true},
       }) {
    EXPECT_EQ(bound(window, c.key, c.modifiers), c.bound) << gdk_keyval_name(c.key);
  }
}

// A window built before any menu has only the web view in its box. Installing a menu adds a bar to
// open windows, and later windows get the same one.
TEST_F(GtkMenuTest, WindowsGetTheCurrentMenuAndANewMenuReplacesIt) {
  start();
  GtkWindow* first = open("first", "index.html");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(menu_bar_of(first), nullptr);
  EXPECT_EQ(box_children(first).size(), 1u);

  install();
  ASSERT_NE(menu_bar_of(first), nullptr);
  GtkWindow* second = open("second", "index.html");
  ASSERT_NE(second, nullptr);
  ASSERT_NE(menu_bar_of(second), nullptr);
  EXPECT_EQ(drawn_menu(menu_bar_of(second)), drawn_menu(menu_bar_of(first)));

  // The replacing menu leaves exactly one bar and one accelerator group, and Ctrl+Q from the old
  // menu is no longer bound.
  install(Menu{{{"Edit", {PredefinedItem::Copy}}}});
  for (GtkWindow* window : {first, second}) {
    EXPECT_EQ(box_children(window).size(), 2u) << "one bar and the web view";
    using Drawn = std::vector<std::pair<std::string, std::vector<std::string>>>;
    EXPECT_EQ(drawn_menu(menu_bar_of(window)), (Drawn{{"Edit", {"Copy Ctrl+C"}}}));
    // The shortcuts of the menu before went with it.
    EXPECT_FALSE(bound(window, GDK_KEY_q, GDK_CONTROL_MASK));
    EXPECT_EQ(g_slist_length(gtk_accel_groups_from_object(G_OBJECT(window))), 1u);
  }
}

TEST_F(GtkMenuTest, EditItemsActOnTheWebViewOfTheirWindow) {
  GtkWindow* window = start_with_menu("edit.html");
  ASSERT_NE(window, nullptr);
  WebKitWebView* view = web_view_of(window);
  auto choose = [&](const char* label) {
    GtkMenuItem* item = find_item(window, "Edit", label);
    ASSERT_NE(item, nullptr) << label;
    gtk_menu_item_activate(item);
  };
  auto area = [&] { return run_in_page(view, "return area.value;"); };

  // The clipboard is seeded with other text so that the check below cannot pass on stale contents.
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "before", -1);
  choose("Select All");
  choose("Copy");
  EXPECT_TRUE(spin_until([] {
    auto text = clipboard_text();
    return text && text->find("menu copy text") != std::string::npos;
  })) << clipboard_text().value_or("(none)");

  // The textarea needs focus so that Paste, Undo, Redo and Cut act on it rather than on the
  // paragraph.
  ASSERT_EQ(run_in_page(view, "area.focus(); return document.activeElement.id;"), "area");
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "pasted words", -1);
  choose("Paste");
  EXPECT_TRUE(spin_until([&] { return area() == "pasted words"; })) << area().value_or("?");
  choose("Undo");
  EXPECT_TRUE(spin_until([&] { return area() == ""; })) << area().value_or("?");
  choose("Redo");
  EXPECT_TRUE(spin_until([&] { return area() == "pasted words"; })) << area().value_or("?");

  // Seeding again makes the cut text the only way the clipboard can end up holding "pasted words".
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "before", -1);
  choose("Select All");
  choose("Cut");
  EXPECT_TRUE(spin_until([&] { return area() == ""; })) << area().value_or("?");
  EXPECT_TRUE(spin_until([] { return clipboard_text() == "pasted words"; }));
}

TEST_F(GtkMenuTest, EditingKeysReachThePageAndQuitsShortcutEndsTheLoop) {
  GtkWindow* window = start_with_menu("keys.html");
  ASSERT_NE(window, nullptr);
  WebKitWebView* view = web_view_of(window);
  // Keys go to the focused widget, so the presses wait until the web view has focus.
  ASSERT_TRUE(spin_until([&] { return gtk_widget_has_focus(GTK_WIDGET(view)); }));

  constexpr auto CTRL = GDK_CONTROL_MASK;
  const auto CTRL_SHIFT = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  for (auto [key, modifiers] :
       std::initializer_list<std::pair<guint, GdkModifierType>>{{GDK_KEY_c, CTRL},
                                                                {GDK_KEY_x, CTRL},
                                                                {GDK_KEY_v, CTRL},
                                                                {GDK_KEY_z, CTRL},
                                                                {GDK_KEY_Z, CTRL_SHIFT},
                                                                {GDK_KEY_a, CTRL}}) {
    press_key(GTK_WIDGET(view), key, modifiers);
  }
  const std::string expected = "Ctrl+C,Ctrl+X,Ctrl+V,Ctrl+Z,Shift+Ctrl+Z,Ctrl+A";
  EXPECT_TRUE(spin_until([&] { return run_in_page(view, "return keys.join();") == expected; }))
      << run_in_page(view, "return keys.join();").value_or("?");

  // Keys sent the same way do reach the window's shortcuts: Ctrl+Q quits.
  EXPECT_TRUE(std::find(m_events.begin(), m_events.end(), "ExitRequested") == m_events.end());
  // The page would record any Ctrl key it received. An unchanged list after Ctrl+Q therefore shows
  // that the accelerator took the key instead of the page.
  press_key(GTK_WIDGET(view), GDK_KEY_q, CTRL);
  EXPECT_TRUE(spin_until([&] {
    return std::find(m_events.begin(), m_events.end(), "ExitRequested") != m_events.end();
  }));
  EXPECT_EQ(run_in_page(view, "return keys.join();"), expected);
}

TEST_F(GtkMenuTest, AboutShowsTheProductsNameVersionAndIconOnce) {
  GtkWindow* window = start_with_menu("index.html");
  ASSERT_NE(window, nullptr);
  GtkMenuItem* about = find_item(window, "Kelvorin", "Kelvorin");
  ASSERT_NE(about, nullptr);
  auto about_dialogs = [] {
    std::vector<GtkAboutDialog*> found;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr; item = item->next) {
      if (GTK_IS_ABOUT_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
        found.push_back(GTK_ABOUT_DIALOG(item->data));
      }
    }
    g_list_free(toplevels);
    return found;
  };

  gtk_menu_item_activate(about);
  ASSERT_TRUE(spin_until([&] { return about_dialogs().size() == 1; }));
  // The dialog is expected to be transient for the window whose menu opened it, and its logo to
  // carry the red first pixel set in definition().
  GtkAboutDialog* dialog = about_dialogs()[0];
  EXPECT_STREQ(gtk_about_dialog_get_program_name(dialog), "Kelvorin");
  EXPECT_STREQ(gtk_about_dialog_get_version(dialog), "1.1.3");
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), window);
  GdkPixbuf* logo = gtk_about_dialog_get_logo(dialog);
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(logo), 32);
  const guchar* pixel = gdk_pixbuf_read_pixels(logo);
  EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2], pixel[3]}),
            (std::vector<int>{0xff, 0, 0, 0xff}));

  // A second choice brings the same panel back.
  gtk_menu_item_activate(about);
  // Runs every pending event without blocking. A second dialog, had one been made, would exist
  // before the list is compared.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(about_dialogs(), std::vector<GtkAboutDialog*>{dialog});
}

TEST_F(GtkMenuTest, ViewAndWindowItemsChangeTheWindowsState) {
  // The window manager has to be running before the window is opened. Full screen, maximize and
  // minimize only show in the GDK window state once a manager carries them out.
  start();
  if (!start_window_manager()) GTEST_SKIP() << "openbox is not installed";
  install();
  GtkWindow* window = open("main", "index.html");
  ASSERT_NE(window, nullptr);
  auto state = [&] { return gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(window))); };
  auto choose = [&](const char* submenu, const char* label) {
    GtkMenuItem* item = find_item(window, submenu, label);
    ASSERT_NE(item, nullptr) << label;
    gtk_menu_item_activate(item);
  };

  // Full Screen toggles: a second choice leaves full screen, and F11 enters it again through the
  // same item.
  choose("View", "Full Screen");
  EXPECT_TRUE(spin_until([&] { return (state() & GDK_WINDOW_STATE_FULLSCREEN) != 0; }));
  choose("View", "Full Screen");
  EXPECT_TRUE(spin_until([&] { return (state() & GDK_WINDOW_STATE_FULLSCREEN) == 0; }));
  // F11 is bound to the same item.
  press_key(GTK_WIDGET(web_view_of(window)), GDK_KEY_F11, GdkModifierType{});
  EXPECT_TRUE(spin_until([&] { return (state() & GDK_WINDOW_STATE_FULLSCREEN) != 0; }));
  choose("View", "Full Screen");
  EXPECT_TRUE(spin_until([&] { return (state() & GDK_WINDOW_STATE_FULLSCREEN) == 0; }));

  // Maximize toggles as well, while Minimize is checked only for entering the iconified state.
  choose("Window", "Maximize");
  EXPECT_TRUE(spin_until([&] { return gtk_window_is_maximized(window) != FALSE; }));
  choose("Window", "Maximize");
  EXPECT_TRUE(spin_until([&] { return gtk_window_is_maximized(window) == FALSE; }));
  choose("Window", "Minimize");
  EXPECT_TRUE(spin_until([&] { return (state() & GDK_WINDOW_STATE_ICONIFIED) != 0; }));
}

// The content size and the minimum are the web view's: a menu bar adds to the window,
// whether it was installed before the window was built or right after.
class GtkMenuSizeTest : public GtkMenuTest, public ::testing::WithParamInterface<bool> {};

// The parameter is true when the menu is installed before the window is built.
TEST_P(GtkMenuSizeTest, TheWebViewGetsTheWholeContentSizeAndItsMinimumBelowTheMenuBar) {
  const bool menu_first = GetParam();
  start();
  if (menu_first) install();
  WindowSettings settings = settings_for("main", "index.html");
  settings.inner_size = {1280, 800};
  settings.min_inner_size = LogicalSize{800, 600};
  settings.centered = true;
  ASSERT_TRUE(build_window(m_app->handle(), settings).has_value());
  // The program's own order: the menu comes right after the window, in the same turn.
  if (!menu_first) install();
  GtkWindow* window = window_titled("window main");
  ASSERT_NE(window, nullptr);
  GtkWidget* view = GTK_WIDGET(web_view_of(window));
  auto view_is = [&](int width, int height) {
    return spin_until([&] {
      return gtk_widget_get_allocated_width(view) == width &&
             gtk_widget_get_allocated_height(view) == height;
    });
  };
  auto window_height = [&] {
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    return height;
  };
  // Once the bar is laid out, so is the window's size with it.
  auto bar_height = [&] {
    GtkMenuBar* bar = menu_bar_of(window);
    return bar != nullptr ? gtk_widget_get_allocated_height(GTK_WIDGET(bar)) : 0;
  };
  // A bar height above 1 is taken as the bar being laid out. The sizes below are read only after
  // that.
  ASSERT_TRUE(spin_until([&] { return bar_height() > 1; }));
  const int bar = bar_height();
  EXPECT_EQ(gtk_widget_get_allocated_width(view), 1280);
  EXPECT_EQ(gtk_widget_get_allocated_height(view), 800);
  // The window grows by the bar's height, so the web view keeps the full 1280 by 800.
  EXPECT_EQ(window_height(), 800 + bar);
  // Still centred on the 1440 x 900 screen, with the bar.
  EXPECT_TRUE(spin_until([&] {
    int x = 0;
    int y = 0;
    gtk_window_get_position(window, &x, &y);
    // For example, a bar 25 high gives x = (1440 - 1280) / 2 = 80 and y = 75 / 2 = 37 in integer
    // division. The 1-pixel tolerance covers that rounding.
    return x == (1440 - 1280) / 2 && std::abs(y - (900 - 800 - bar) / 2) <= 1;
  }));

  // A new menu replaces the bar: the web view keeps its size. GTK lays the new bar out
  // only once any resize of the window it asked for has been carried out.
  install(Menu{{{"Edit", {PredefinedItem::Copy}}}});
  // Waits until the new one-submenu bar is drawn and laid out before the sizes are compared.
  ASSERT_TRUE(
      spin_until([&] { return drawn_menu(menu_bar_of(window)).size() == 1 && bar_height() > 1; }));
  EXPECT_EQ(window_height(), 800 + bar);
  EXPECT_EQ(gtk_widget_get_allocated_height(view), 800);

  // A request below the minimum leaves the web view at the minimum of 800 by 600.
  gtk_window_resize(window, 100, 100);
  EXPECT_TRUE(view_is(800, 600));
}

// Runs the size test once with the menu before the window and once after it.
INSTANTIATE_TEST_SUITE_P(MenuBeforeOrAfterTheWindow, GtkMenuSizeTest,
                         ::testing::Values(true, false));

// A run-event handler that appends the name of each event but window events to `path`.
RunEventHandler journal_to(const std::string& path) {
  // fclose is the deleter, so the file closes when the last copy of the handler goes away.
  auto file = std::shared_ptr<std::FILE>(std::fopen(path.c_str(), "w"), std::fclose);
  return [file](const AppHandle&, const RunEvent& event) {
    if (std::holds_alternative<run_event::WindowEvent>(event)) return;
    std::fputs((std::string(run_event_name(event)) + ";").c_str(), file.get());
    // Flushing after each event keeps the journal complete even if the child process ends without
    // running destructors.
    std::fflush(file.get());
  };
}

TEST(GtkMenuDeathTest, QuitEndsTheLoopWithStatusZero) {
  // The "threadsafe" style starts the test binary afresh for the child process instead of forking
  // the current one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The run events go to a file: web processes may write warnings to standard error.
  const std::string journal = std::string(g_get_home_dir()) + "/quit-events";
  EXPECT_EXIT(
      {
        Builder builder;
        builder
            .setup([](const AppHandle& app) -> std::expected<void, Error> {
              // Setup builds the window and installs the menu, and any error from either aborts
              // the build.
              auto window = build_window(app, settings_for("main", "index.html"));
              if (!window) return std::unexpected(window.error());
              return app.set_app_menu(sample_menu());
            })
            .on_page_load([](const WebView&, const PageLoadEvent& event) {
              // Only the finished load triggers Quit, so the window and its menu exist when it is
              // activated.
              if (event.kind != PageLoadKind::Finished) return;
              gtk_menu_item_activate(find_item(window_titled("window main"), "Kelvorin", "Quit"));
            });
        std::move(*std::move(builder).build(definition())).run(journal_to(journal));
      },
      ::testing::ExitedWithCode(0), "");
  gchar* text = nullptr;
  ASSERT_TRUE(g_file_get_contents(journal.c_str(), &text, nullptr, nullptr));
  // The exact journal shows that Quit produced a single exit request and then the exit, with
  // nothing in between.
  EXPECT_STREQ(text, "Ready;ExitRequested;Exit;");
  g_free(text);
}

}  // namespace
}  // namespace kelvorin::shell
