// Pixels that are discarded, before a loop or in it, go on helping with the derivatives of their quads.
float4 ps(float4 position : SV_Position) : SV_Target {
  uint id = (uint)position.x + 6 * (uint)position.y;
  float value = position.x * position.y;
  float4 result = 0;
  if (id % 7 == 2) discard;
  [loop] while (value < 9) {
    value += position.x;
    if (id % 11 == 4) discard;
  }
  [loop] for (uint i = 0; i < 3; ++i) {
    if (id == 5 * i) discard;
    value = value * 0.5 + position.y;
    result += float4(ddx_fine(value), ddy_fine(value), 1, value);
  }
  return result;
}
