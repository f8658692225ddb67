/*
 * Passes the arguments after the program name to runLevelTool and returns its result.
 */
#include <iostream>
#include <string>
#include <vector>

#include "levels/cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return strokewise::levels::runLevelTool(args, std::cout, std::cerr);
}
