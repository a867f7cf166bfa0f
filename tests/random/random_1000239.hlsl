cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((int(id) < int(id) ? c : b) & 7) {
  default: {
    { uint old; InterlockedAdd(slots[id], uint(int(d) >> (808305046u & 31)), old); a ^= old; }
    break;
  }
  case 5: {
    a = ((b >> (d & 31)) + (b + b));
    break;
  }
  case 1: {
    [branch] if (int((id & id)) >= int(max(id, c))) {
      b = ((id - 2968823191u) & u);
    } else {
      a = ((((c ^ v) & 1) == 0 ? d : c) << ((c << (1151878351u & 31)) & 31));
      { precise uint t = (((id & 7) < 1 ? b : c) - 3069422270u); b += t; }
      [forcecase] switch ((id << (2540667805u & 31)) & 7) {
      case 6: {
        d += id;
        { precise uint t = ((uniforms[1].z % (d | 2)) >> (array[c & 3] & 31)); c += t; }
        break;
      }
      case 7: {
        [branch] if (int((id / (2362158801u | 1))) >= int((id / (64u | 1)))) { v = uint(int((u << (u & 31))) >> ((int(uniforms[1].z) < int(uniforms[1].z) ? v : u) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        a ^= d;
        break;
      }
      }
    }
    break;
  }
  case 2: {
    d ^= d;
    break;
  }
  }
  b = uint(max(int(d), int(5u)));
  { uint t = b; b = d; d = t; }
  [branch] if (((u ^ (uniforms[0].z / (u | 1))) & 1) == 0) {
    { precise uint t = (countbits((b >> (5u & 31)))); d += t; }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
