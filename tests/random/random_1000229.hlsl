cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((c | a)) < int((id * c))) {
    [branch] if (((firstbitlow(v)) & 3) != (v & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int(id) < int(uniforms[b & 3].w)) { c = (max(d, a) << (b & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      b = ((v - id) >= min(d, id) ? (id - c) : (a - 16u));
      c += uint(int((c - 3512420391u)) >> (2u & 31));
      a ^= min((-a), uint(min(int(b), int(2596057292u))));
      d ^= ((((b ^ b) & 1) == 0 ? u : c) | 121179500u);
    } }
  } else {
    array[d & 3] = array[max(a, 712787346u) & 3];
  }
  u += uniforms[(uint(abs(int(uniforms[3].z)))) & 3].w;
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    d += ((c / (b | 1)) ^ (d << (16777215u & 31)));
    [branch] if ((((u / (v | 1)) ^ max(v, u)) & 1) == 0) {
      u = ((uniforms[2].z << (uniforms[1].z & 31)) & u);
    } else {
      [branch] if ((id << (a & 31)) >= (uint(abs(int(id))))) { continue; }
      c += (-array[id & 3]);
    }
  } }
  u += ((v | v) >= (v - v) ? uint(int(u) >> (v & 31)) : uint(max(int(u), int(3278716994u))));
  [forcecase] switch ((~b) & 7) {
  default: {
    [branch] if (int((d % (b | 2))) >= int(d)) {
      c += ((b & a) | 3884439552u);
      [branch] if (int((~u)) < int((((uniforms[3].z ^ uniforms[1].z) & 1) == 0 ? uniforms[3].z : uniforms[0].z))) { u = uniforms[uint(min(int(u), int(4116759152u))) & 3].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((uint(max(int(v), int(3311462555u))) & 3) != ((u ^ v) & 3)) {
        a = (array[c & 3] * min(c, 64u));
        b += uniforms[1].z;
        u += ((uniforms[2].z ^ 64u) ^ 2308700398u);
      } else {
        a += c;
      }
      [branch] if (uint(max(int(b), int(u))) < (d ^ b)) {
        [branch] if ((id << (id & 31)) >= uint(min(int(uniforms[0].z), int(b)))) { d ^= (c - 638426610u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (uniforms[0].z < max(d, a)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v = (uint(int(v) >> (1743666807u & 31)) << (v & 31));
        c ^= ((id & 7) < 5 ? (d & a) : (v << (0u & 31)));
      } else {
        array[(c >> (2147483647u & 31)) & 3] = uint(max(int((~a)), int(c)));
        b += b;
        [branch] if ((id & 7) < 5) { a = ((id ^ b) << (73722533u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= ((v >> (1883285541u & 31)) + (countbits(v)));
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        v = i0;
      } }
      v += v;
      [branch] if ((((v - v) ^ uint(max(int(v), int(v)))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    break;
  }
  case 7:
  case 1:
  case 2: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      u ^= ((v + v) >> ((uniforms[3].z & 580329578u) & 31));
      u ^= u;
      [forcecase] switch (a & 7) {
      default: {
        [branch] if ((uint(max(int(a), int(id))) & 3) != ((((d ^ v) & 1) == 0 ? b : id) & 3)) { d = ((int(c) >= int(a) ? u : b) / (215012065u | 1)); break; }
        c = array[(((c ^ d) & 1) == 0 ? id : id) & 3];
        break;
      }
      case 0: {
        c = ((d - 3385658475u) ^ 4115616510u);
        break;
      }
      case 5: {
        [branch] if ((countbits(a)) < (c << (a & 31))) { c ^= ((a % (b | 2)) >> (2262484614u & 31)); break; }
        break;
      }
      case 4:
      case 7: {
        a = min(b, ((id & 3) != (d & 3) ? id : a));
        v ^= (countbits((u - 4047077088u)));
        break;
      }
      }
      [branch] if (int(uniforms[2].z) < int((u | 7u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    break;
  }
  case 6: {
    u ^= ((v + 142573321u) % (4102079366u | 2));
    u ^= ((u / (u | 1)) * uniforms[u & 3].w);
    break;
  }
  case 3: {
    u ^= uniforms[3].z;
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 20) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 12) % 42];
  result[id] = r;
}
