// The tables an engine builds once before anything else reads them: the trigonometry, the renderer's column
// tables and the generated textures. The game, the preview server, the tests, the benchmarks and the tools all
// start an engine through this one function.
#pragma once

struct Engine;

// Builds engine.game.trig, then engine.render.projection from it, then the generated textures in
// engine.atlas (every slot; a texture pack loaded afterwards replaces what it holds). Allocates nothing.
void BuildStaticTables(Engine& engine);
