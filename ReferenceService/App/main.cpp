/*
 * Entry point: passes the arguments to CommandLine::run and returns its exit code.
 */
#include "ReferenceService/App/CommandLine.h"

int main(int argc, char** argv) {
    return mws::CommandLine::run(argc, argv);
}
