cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += d;
  [branch] if (int((uniforms[0].z + a)) < int((d / (d | 1)))) {
    d ^= (reversebits((a | c)));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((id & 7) < 6) { break; }
      [branch] if ((min(id, 641u) & 3) != ((b % (c | 2)) & 3)) {
        v = uniforms[2].z;
        c += (uniforms[0].z % (1049764462u | 2));
      } else {
        [branch] if (uint(min(int(uniforms[0].z), int(v))) >= v) { continue; }
      }
    } }
    [branch] if ((min(id, 2u) & 3) != ((b * 124692176u) & 3)) {
      [branch] if (((array[id & 3] ^ uint(max(int(id), int(id)))) & 1) == 0) {
        u = uniforms[min(v, 3353766914u) & 3].w;
        a ^= (~(uint(abs(int(a)))));
        v = (v >> (u & 31));
        array[max(a, id) & 3] = (id % (uniforms[2].z | 2));
      } else {
        u = ((~uniforms[1].z) >> (min(u, u) & 31));
        b ^= ((~a) % (2168281694u | 2));
        array[(d ^ 2147483648u) & 3] = uint(int((reversebits(a))) >> ((c << (d & 31)) & 31));
      }
      [forcecase] switch ((-b) & 7) {
      case 3:
      case 0: {
        [branch] if ((uniforms[2].z * uniforms[0].z) >= max(uniforms[2].z, uniforms[0].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a ^= id;
        break;
      }
      case 7: {
        d ^= ((countbits(b)) + (id >> (3953470922u & 31)));
        d += array[b & 3];
        break;
      }
      default: {
        array[(c + b) & 3] = ((a ^ id) + (b / (2007088298u | 1)));
        break;
      }
      }
    }
    u = (uint(int(uniforms[2].z) >> (2196304776u & 31)) - 65u);
  } else {
    v ^= ((u | 628547506u) >> (u & 31));
    array[(c & 1293341277u) & 3] = (b ^ 4294967280u);
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      v = uint(min(int((i0 * 2535315135u)), int(1u)));
      [forcecase] switch ((((i0 ^ v) & 1) == 0 ? i0 : i0) & 7) {
      case 0: {
        b = (array[d & 3] & 2289214266u);
        break;
      }
      case 4: {
        c ^= (uint(min(int(b), int(b))) & 517565518u);
        a = (firstbitlow(d));
        break;
      }
      case 1: {
        v ^= (uniforms[v & 3].w & 64u);
        [branch] if (int(array[id & 3]) < int(id)) { array[(d ^ u) & 3] = c; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        { uint t = a; a = b; b = t; }
        b += (~(d * 4273151765u));
        break;
      }
      case 5: {
        [branch] if ((id & 7) < 1) { v = uint(int(max(uniforms[2].z, uniforms[2].z)) >> (93912738u & 31)); break; }
        [branch] if ((id & 7) < 2) { break; }
        break;
      }
      }
      [branch] if (v < array[id & 3]) {
        u += max(uniforms[uniforms[0].z & 3].w, i0);
        [branch] if (uniforms[u & 3].w < (v ^ i0)) { break; }
      } else {
        a ^= ((v * 1843675905u) & array[c & 3]);
        { uint t = d; d = c; c = t; }
        [branch] if (int((int(u) >= int(i0) ? uniforms[0].z : uniforms[2].z)) >= int((i0 & i0))) { break; }
      }
    } }
  }
  v = uniforms[1].z;
  v ^= ((((uniforms[0].z ^ v) & 1) == 0 ? u : u) - min(u, 2683134590u));
  u = uniforms[1].z;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [forcecase] switch (b & 7) {
    case 0: {
      [forcecase] switch (min(i0, 2662378434u) & 7) {
      case 6: {
        u = uniforms[2].z;
        [branch] if (((i0 >> (2089654793u & 31)) & 3) != ((a + id) & 3)) { v = ((v & 4294967280u) * uniforms[3].z); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 0:
      default: {
        [branch] if (int((int(v) < int(v) ? uniforms[1].z : i0)) >= int(uint(min(int(i0), int(uniforms[3].z))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 5: {
        u ^= (uint(abs(int(uint(max(int(i0), int(v)))))));
        break;
      }
      case 7: {
        [branch] if ((u % (4240305138u | 2)) < v) { a = (array[b & 3] & (a & 420076842u)); break; }
        break;
      }
      case 4: {
        array[min(v, 1108054139u) & 3] = (-(b >= id ? b : c));
        break;
      }
      }
      break;
    }
    case 6:
    case 5: {
      array[a & 3] = (b << (7u & 31));
      b = (firstbitlow((v & 1865749615u)));
      break;
    }
    }
    { uint t = b; b = c; c = t; }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if ((((int(a) >= int(b) ? d : b) ^ uint(max(int(a), int(16777215u)))) & 1) == 0) { { uint t = b; b = c; c = t; } break; }
    } }
  } }
  u = (uint(max(int(uniforms[0].z), int(2159868139u))) + v);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 11) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 39) % 42];
  result[id] = r;
}
