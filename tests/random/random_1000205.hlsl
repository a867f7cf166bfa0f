cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = c; c = d; d = t; }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { uint t = c; c = d; d = t; }
    c += uniforms[c & 3].w;
    { uint t = c; c = d; d = t; }
    [branch] if ((uint(abs(int(u)))) < v) { b ^= c; break; }
  } }
  [branch] if (int((uniforms[2].z << (65535u & 31))) >= int(uniforms[2].z)) {
    [branch] if (uniforms[0].z < (uniforms[2].z | 65u)) {
      { precise uint t = uint(saturate(asfloat(d)) * 255.0); b = t; }
      b += (b & uniforms[3].z);
      [branch] if (int((u & d)) < int((reversebits(a)))) {
        d ^= a;
      } else {
        c ^= (d - (a + b));
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        d += (v | uint(max(int(v), int(b))));
      } }
      [forcecase] switch ((uniforms[2].z >> (u & 31)) & 7) {
      case 0:
      case 1: {
        c += a;
        break;
      }
      case 6: {
        { uint t = a; a = d; d = t; }
        { precise uint t = min((d & b), (c < id ? a : d)); d = t; }
        break;
      }
      }
      [branch] if (min(b, d) < (((b ^ id) & 1) == 0 ? v : id)) { u = ((v & uniforms[1].z) << (uint(max(int(uniforms[0].z), int(u))) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      array[(reversebits(b)) & 3] = ((a ^ 0u) + c);
    }
  } else {
    { precise uint t = uint(int(((round((float(id & 0xFFFF) * 0.25))) * float(id)))); d = t; }
    [branch] if (int(a) >= int(uint(int(id) >> (a & 31)))) {
      { precise uint t = uint(max((float(c & 0xFFFF) * 0.25), min((float(c) - float(int(b))), (0.5 + float(v))))); b = t; }
    } else {
      [branch] if ((id % (c | 2)) < max(d, b)) {
        v ^= (reversebits(max(u, u)));
        d += (v >> (uint(max(int(id), int(2878382402u))) & 31));
        c = array[(c << (b & 31)) & 3];
        c ^= (reversebits(v));
      } else {
        b += ((d % (a | 2)) + uint(min(int(u), int(u))));
        b = (((array[b & 3] ^ c) & 1) == 0 ? (a + 4087201447u) : (d / (2870680184u | 1)));
        [branch] if (int(u) >= int((u * 125888642u))) { array[uint(max(int(d), int(v))) & 3] = ((c % (641u | 2)) + 2802535585u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = (id ^ 32u); c += t; }
      }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((u % (u | 2)) < uint(min(int(u), int(u)))) { { uint t = a; a = c; c = t; } break; }
      [branch] if (max(a, c) < (id * d)) {
        v += uniforms[v & 3].w;
        a = ((b & id) ^ 2147483647u);
      }
    } }
    [branch] if ((a / (3367324339u | 1)) < (b + b)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  { precise uint t = uint(min(((3.25 + 65536.0) - (ceil((float(v & 0xFFFF) * 0.25)))), float(b))); d ^= t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
