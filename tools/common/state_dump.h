// The JSON state document tarsk-sim writes after its last pass.
#pragma once

#include <cstdint>
#include <string>

struct Engine;

// The whole state summary as one JSON document; passes is the number of main-loop passes run.
std::string DumpEngineState(const Engine& engine, uint64_t passes);
