// A library of the consumer's own that has nothing to do with the harness.
#pragma once

int plainAnswer(int question);
