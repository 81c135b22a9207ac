// The message line: one message at a time, replaced as a whole by each ShowMessage.
#include "game/messages.h"

void ShowMessage(MessageLine& line, const char* text, int32_t ticks, uint32_t colour) {
  int32_t i = 0;
  for (; i < kMessageMaxLength && text[i] != '\0'; ++i) line.text[i] = text[i];
  line.text[i] = '\0';
  line.ticksLeft = ticks;
  line.colour = colour;
}
