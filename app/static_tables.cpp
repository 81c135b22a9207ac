// The start-up tables, in the order they depend on each other.
#include "app/static_tables.h"

#include "app/engine.h"
#include "render/projection.h"
#include "world/texture_atlas.h"
#include "world/trig.h"

void BuildStaticTables(Engine& engine) {
  BuildTrigTables(engine.game.trig);
  BuildProjectionTables(engine.render.projection, engine.game.trig);
  GenerateTextures(engine.atlas);
}
