// Preloaded (LD_PRELOAD) into a program under measurement: notes, with the wall clock in
// nanoseconds, every URL the program hands a web view to load and every start, commit and
// finish of that view's loads, one line each, appended to the file named by
// KELVORIN_PHASE_TRACE:
//
//     load_uri <ns> <uri>
//     started|committed|finished <ns> <uri>
//
// A page the program leaves by replacing it (a script `location.replace('<uri>')` run in
// the view) is noted as a load_uri of that address too: it is the program's ask to load.
//
// It links nothing but libdl: linking GTK or WebKit here would bind them before main and
// slow down exactly the start-up being measured. Their functions are looked up when the
// program first calls webkit_web_view_load_uri, by which time the program has them loaded,
// through the libraries themselves: a program may have loaded them into a local scope
// (dlopen with RTLD_LOCAL), where neither RTLD_NEXT nor RTLD_DEFAULT finds them.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef void (*load_uri_fn)(void* view, const char* uri);
typedef void (*evaluate_fn)(void* view, const char* script, long length, const char* world,
                            const char* source_uri, void* cancellable, void* callback,
                            void* data);
typedef const char* (*get_uri_fn)(void* view);
typedef unsigned long (*signal_connect_fn)(void* instance, const char* signal,
                                           void (*handler)(void), void* data, void* destroy,
                                           int flags);

// WebKitLoadEvent.
enum { LOAD_STARTED = 0, LOAD_COMMITTED = 2, LOAD_FINISHED = 3 };

static int trace_fd = -1;
static void* watched[8];
// Per watched view, the URI of its last committed load. A finished load is reported with
// it: the program may already have asked for its next page from the load-finished
// handler that runs before ours, and the view then gives that page's URI.
static char committed_uri[8][2048];

__attribute__((constructor)) static void open_trace(void) {
  const char* path = getenv("KELVORIN_PHASE_TRACE");
  if (path != NULL) trace_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  // The program's own children (WebKit's processes, inside their sandbox) are not measured.
  unsetenv("LD_PRELOAD");
  unsetenv("KELVORIN_PHASE_TRACE");
}

// `symbol` of the already loaded `library`; NULL when it is not loaded.
static void* loaded_symbol(const char* library, const char* symbol) {
  void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == NULL) return NULL;
  void* found = dlsym(handle, symbol);
  dlclose(handle);
  return found;
}

#define WEBKIT_LIBRARY "libwebkit2gtk-4.1.so.0"

static void note(const char* what, const char* uri) {
  if (trace_fd < 0) return;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  char line[4096];
  const int length =
      snprintf(line, sizeof line, "%s %lld %s\n", what,
               (long long)now.tv_sec * 1000000000LL + now.tv_nsec, uri != NULL ? uri : "");
  if (length > 0) {
    const size_t size = (size_t)length < sizeof line ? (size_t)length : sizeof line - 1;
    // One write per line, so lines of the UI thread never interleave with a partial one.
    if (write(trace_fd, line, size) < 0) return;
  }
}

static void on_load_changed(void* view, int event, void* data) {
  char* committed = committed_uri[(size_t)data];
  static get_uri_fn get_uri;
  if (get_uri == NULL)
    get_uri = (get_uri_fn)loaded_symbol(WEBKIT_LIBRARY, "webkit_web_view_get_uri");
  const char* uri = get_uri != NULL ? get_uri(view) : NULL;
  if (event == LOAD_STARTED) note("started", uri);
  if (event == LOAD_COMMITTED) {
    snprintf(committed, sizeof committed_uri[0], "%s", uri != NULL ? uri : "");
    note("committed", committed);
  }
  if (event == LOAD_FINISHED) note("finished", committed);
}

static void watch(void* view) {
  for (size_t i = 0; i < sizeof watched / sizeof watched[0]; ++i) {
    if (watched[i] == view) return;
    if (watched[i] == NULL) {
      signal_connect_fn connect =
          (signal_connect_fn)loaded_symbol("libgobject-2.0.so.0", "g_signal_connect_data");
      if (connect == NULL) return;
      watched[i] = view;
      connect(view, "load-changed", (void (*)(void))on_load_changed, (void*)i, NULL, 0);
      return;
    }
  }
}

void webkit_web_view_load_uri(void* view, const char* uri) {
  static load_uri_fn real;
  if (real == NULL) real = (load_uri_fn)loaded_symbol(WEBKIT_LIBRARY, "webkit_web_view_load_uri");
  if (real == NULL) abort();
  note("load_uri", uri);
  watch(view);
  real(view, uri);
}

void webkit_web_view_evaluate_javascript(void* view, const char* script, long length,
                                         const char* world, const char* source_uri,
                                         void* cancellable, void* callback, void* data) {
  static evaluate_fn real;
  if (real == NULL)
    real = (evaluate_fn)loaded_symbol(WEBKIT_LIBRARY, "webkit_web_view_evaluate_javascript");
  if (real == NULL) abort();
  static const char replace[] = "location.replace('";
  if (script != NULL && strncmp(script, replace, sizeof replace - 1) == 0) {
    // The address as the program wrote it, up to its closing quote (loopback addresses of
    // the benchmark need no escapes).
    char uri[2048];
    const char* begin = script + sizeof replace - 1;
    const char* end = strchr(begin, '\'');
    const size_t size = end != NULL ? (size_t)(end - begin) : strlen(begin);
    snprintf(uri, sizeof uri, "%.*s", (int)(size < sizeof uri ? size : sizeof uri - 1), begin);
    note("load_uri", uri);
    watch(view);
  }
  real(view, script, length, world, source_uri, cancellable, callback, data);
}
