cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (uint(int(a) >> (a & 31)) >= (v * a)) {
    [forcecase] switch (uniforms[u & 3].w & 7) {
    case 2: {
      v ^= uniforms[1].z;
      break;
    }
    case 5:
    default: {
      [forcecase] switch ((id >> (2147483647u & 31)) & 7) {
      case 6: {
        d += id;
        b = array[(d << (3625934158u & 31)) & 3];
        break;
      }
      case 1: {
        { uint t = c; c = a; a = t; }
        break;
      }
      default: {
        u += (firstbitlow((uniforms[2].z >> (uniforms[2].z & 31))));
        v = uniforms[2].z;
        break;
      }
      case 0: {
        b = ((~c) - 1136561724u);
        v += uniforms[3].z;
        break;
      }
      }
      v ^= u;
      break;
    }
    case 0: {
      v ^= min((firstbithigh(uniforms[3].z)), (u << (16u & 31)));
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      c = ((d * b) < (b ^ c) ? b : (b | 3115283302u));
      b = uint(min(int((uniforms[0].z / (7u | 1))), int(362211788u)));
      [branch] if (int(uint(max(int(d), int(1u)))) >= int((c - 3605173221u))) { c ^= ((id ^ b) >> (4294967295u & 31)); continue; }
    } }
    d += (id >> (b & 31));
  } else {
    d = (~c);
    [branch] if ((firstbitlow(u)) < u) {
      u = (uniforms[3].z ^ uniforms[1].z);
    }
  }
  [branch] if ((id & 7) < 4) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  array[(uint(abs(int(uniforms[3].z)))) & 3] = uint(max(int(d), int(2089248138u)));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    u += min((i0 | i0), 16u);
    c += ((id % (d | 2)) & (c * uniforms[1].z));
    [branch] if (int((u | i0)) >= int(uniforms[v & 3].w)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  [forcecase] switch (uint(max(int(v), int(uniforms[2].z))) & 7) {
  default: {
    a ^= uniforms[(-a) & 3].w;
    a = uint(int((-a)) >> (((id & 7) < 6 ? b : d) & 31));
    break;
  }
  case 0: {
    c = id;
    break;
  }
  case 3: {
    [branch] if (int(uint(int(id) >> (4294967280u & 31))) < int(d)) {
      [branch] if ((((c << (1768184912u & 31)) ^ (d >= d ? c : d)) & 1) == 0) {
        b ^= uint(min(int((d << (d & 31))), int((a << (d & 31)))));
        u += (u >> (min(u, v) & 31));
        d ^= (min(u, b) ^ 16u);
      } else {
        c += (d / ((countbits(c)) | 1));
      }
    } else {
      [branch] if ((d & 3) != (array[uniforms[2].z & 3] & 3)) {
        u = uint(min(int((firstbithigh(v))), int((uniforms[3].z >> (1173669106u & 31)))));
        array[(id & c) & 3] = (uniforms[c & 3].w - array[b & 3]);
        d = uint(int((a + id)) >> (99825741u & 31));
        u = uint(int((v << (v & 31))) >> (max(u, 830020120u) & 31));
      } else {
        d = ((c >> (c & 31)) * min(b, id));
        c += max((c ^ d), 31u);
        b += uint(int((d - a)) >> (array[id & 3] & 31));
        a += array[(c * 4053850479u) & 3];
      }
      b += id;
    }
    break;
  }
  case 5: {
    u += (-(uniforms[3].z >> (641u & 31)));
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
  r.y += exchange[(id + 6) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 4) % 42];
  result[id] = r;
}
