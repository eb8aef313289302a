#include "lib/run.h"

#include <cstdlib>

namespace kelvorin {

void run() {
  std::exit(0);
}

}  // namespace kelvorin
