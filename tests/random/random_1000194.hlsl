cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v += max((uniforms[1].z & v), (u | u));
  [branch] if ((u - a) < (c << (b & 31))) {
    d = a;
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      array[(a * b) & 3] = id;
      [branch] if (((d ^ (id ^ 2u)) & 1) == 0) { a += (int(uint(min(int(b), int(d)))) >= int((c * c)) ? (firstbitlow(d)) : (c << (2384870083u & 31))); break; }
      array[(b % (c | 2)) & 3] = uint(min(int(id), int(d)));
    } }
    [forcecase] switch (array[a & 3] & 7) {
    case 5: {
      [forcecase] switch ((a | v) & 7) {
      case 4:
      case 0: {
        d += uint(max(int((uint(abs(int(id))))), int((d * 7u))));
        break;
      }
      case 2: {
        { uint t = c; c = a; a = t; }
        a = ((int(c) >= int(c) ? b : id) << (((c & 3) != (b & 3) ? a : d) & 31));
        break;
      }
      case 7: {
        array[(c - id) & 3] = uint(int(id) >> (uint(max(int(id), int(3802087829u))) & 31));
        u = ((u % (v | 2)) - (countbits(u)));
        break;
      }
      }
      break;
    }
    case 7: {
      d = (c | u);
      u = uint(int(uint(max(int(u), int(u)))) >> (max(uniforms[2].z, uniforms[2].z) & 31));
      break;
    }
    case 3: {
      { precise uint t = (uint(abs(int((reversebits(a)))))); a = t; }
      break;
    }
    case 4: {
      { precise uint t = uint((asfloat(b) * asfloat(v))); c = t; }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        a = a;
        b += ((id % (16u | 2)) + 1289606396u);
        a += (d | 1574182978u);
      } }
      break;
    }
    }
    array[uint(max(int(d), int(c))) & 3] = (max(id, 2147483647u) ^ 3501151260u);
  }
  a = ((id + uniforms[1].z) * (uint(abs(int(a)))));
  a = a;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
