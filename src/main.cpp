#include "lib/run.h"

int main() {
  kelvorin::run();
}
