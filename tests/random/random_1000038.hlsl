cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u ^= u;
  [branch] if (((uint(min(int(a), int(1u))) ^ uint(int(u) >> (629325142u & 31))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  v += min(uniforms[3].z, 16777215u);
  [forcecase] switch (min(b, a) & 7) {
  case 4: {
    [branch] if ((min(id, 641u) & 3) != ((b % (c | 2)) & 3)) {
      v = uniforms[2].z;
      c += (v % (1049764462u | 2));
    } else {
      c ^= (firstbithigh((b - v)));
    }
    [forcecase] switch (b & 7) {
    case 4: {
      { uint t = d; d = c; c = t; }
      break;
    }
    default:
    case 5: {
      u ^= uniforms[(u << (2902366865u & 31)) & 3].w;
      break;
    }
    case 6: {
      d = a;
      [branch] if ((u + uniforms[2].z) >= min(v, 7u)) { d += uint(max(int(id), int(16u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 7: {
      [forcecase] switch ((u & u) & 7) {
      case 1:
      case 2: {
        a = id;
        { uint t = d; d = c; c = t; }
        break;
      }
      default: {
        a += (u >> (((a & 3) != (a & 3) ? b : c) & 31));
        break;
      }
      }
      break;
    }
    }
    break;
  }
  case 2: {
    v ^= ((firstbithigh(v)) << (3543320900u & 31));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [forcecase] switch ((-b) & 7) {
      case 3:
      case 0: {
        [branch] if ((v * u) >= (u ^ u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (((d ^ (uniforms[3].z << (b & 31))) & 1) == 0) { d ^= ((a << (a & 31)) << (639645004u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 7: {
        u += min((uniforms[0].z & uniforms[0].z), 4294967280u);
        break;
      }
      default: {
        u += uint(max(int((v ^ uniforms[0].z)), int((int(u) < int(i0) ? u : uniforms[3].z))));
        u = uint(max(int((v < v ? uniforms[2].z : u)), int((u & uniforms[2].z))));
        break;
      }
      }
      v = (firstbithigh((int(i0) < int(i0) ? v : v)));
      [forcecase] switch (c & 7) {
      case 7: {
        a ^= max((firstbitlow(b)), 849770964u);
        break;
      }
      case 3: {
        a ^= max((b % (id | 2)), 665070239u);
        b += a;
        break;
      }
      default: {
        array[(d >> (b & 31)) & 3] = array[(c + 2u) & 3];
        [branch] if ((id & 7) < 5) { v = (u < i0 ? uniforms[u & 3].w : max(uniforms[0].z, 3u)); break; }
        break;
      }
      case 6: {
        u += uniforms[3].z;
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d = uint(int(max(c, id)) >> (2911607893u & 31));
      } }
    } }
    break;
  }
  default:
  case 1:
  case 0: {
    [forcecase] switch (b & 7) {
    case 2:
    case 6: {
      b ^= c;
      [forcecase] switch (u & 7) {
      case 4: {
        array[(b / (255u | 1)) & 3] = (firstbithigh(uniforms[0].z));
        break;
      }
      case 6: {
        c += ((id + uniforms[0].z) ^ d);
        array[(countbits(d)) & 3] = (d - (b >= c ? id : id));
        break;
      }
      case 0: {
        array[(d & 801167690u) & 3] = array[array[u & 3] & 3];
        c ^= ((int(c) < int(a) ? b : b) - (c & 448331423u));
        break;
      }
      case 3:
      default: {
        c ^= (reversebits(uint(int(b) >> (a & 31))));
        break;
      }
      }
      break;
    }
    case 3: {
      [forcecase] switch (max(a, 3u) & 7) {
      case 1: {
        a += array[(b / (u | 1)) & 3];
        d = ((countbits(b)) - 4162009185u);
        break;
      }
      case 6:
      default: {
        u ^= ((u & 5u) << (uniforms[uniforms[0].z & 3].w & 31));
        break;
      }
      case 4: {
        u = max((u / (u | 1)), 1846803552u);
        break;
      }
      }
      break;
    }
    }
    break;
  }
  }
  u = ((uniforms[1].z & v) & (v | 1482186219u));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 26) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 39) % 42];
  result[id] = r;
}
