/*
 * Hands every argument, argument 0 included, to TUpdater::Main and returns its result as the exit
 * code.
 */
#include <string>
#include <vector>

#include "TUpdater.h"

int main(int argc, char* argv[]) {
  const std::vector<TUpdater::TArgument> arguments(argv, argv + argc);
  return TUpdater::Main(arguments);
}
