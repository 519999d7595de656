/*
 * Multiplies its argument by six, so 7 gives 42.
 */
#include "plain.hpp"

int plainAnswer(int question) {
  return question * 6;
}
