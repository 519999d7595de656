// A process that does nothing, built like the self-check program: the
// baseline of its whole run.
int main() {
  return 0;
}
