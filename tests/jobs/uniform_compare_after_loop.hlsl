// Compares that every lane makes alike in each turn of a loop, read by branches after the loop that the lanes leave in
// different turns: each lane must see the compare of its own last turn, also where every way out of the loop carries
// the same compare. A uniform compare made before the loop and read by a branch inside it, after some lanes have left,
// must leave the lanes that are gone alone.
cbuffer Limits : register(b0) {
  uint turns;
  uint chosen;
};
RWStructuredBuffer<uint> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint lane : SV_DispatchThreadID) {
  bool atChosen = false;
  uint done = 0;
  [loop] for (uint turn = 0; turn < turns; ++turn) {
    atChosen = turn == chosen;
    if ((lane & 7) == turn) break;
    done += 1;
  }
  uint value = done;
  [branch] if (atChosen) value += 100;
  [branch] if (!atChosen) value += 1000;

  const bool past = turns > chosen;
  uint step = 0;
  [loop] while (true) {
    atChosen = step == chosen;
    if ((lane & 7) == step) break;
    [branch] if (past) value += result[64 + step];
    step += 1;
  }
  [branch] if (atChosen) value += result[72 + lane];

  step = 0;
  [loop] while (true) {
    atChosen = step == chosen;
    if (step >= turns) break;
    if ((lane & 7) == step) break;
    step += 1;
  }
  [branch] if (atChosen) value += 10000;
  result[lane] = value;
}
