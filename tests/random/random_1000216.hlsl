cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v ^= ((uniforms[0].z & 4294967280u) + 3657481159u);
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [forcecase] switch (uint(int(v) >> (16777215u & 31)) & 7) {
    case 1: {
      [branch] if (min(i0, 1u) < uniforms[i0 & 3].w) { break; }
      [branch] if ((i0 % (u | 2)) < i0) { { uint old; InterlockedMax(slots[id], d, old); c ^= old; } break; }
      break;
    }
    case 4: {
      b += ((i0 | 1797608944u) * 837664069u);
      [forcecase] switch ((a ^ d) & 7) {
      case 1:
      case 7:
      case 5: {
        a ^= uint(min(int(array[d & 3]), int(2147483648u)));
        [branch] if (b >= uniforms[d & 3].w) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3: {
        { uint old; InterlockedCompareExchange(slots[id], (int(c) >= int(id) ? u : d), (id % (c | 2)), old); a ^= old; }
        array[(b & d) & 3] = ((u % (v | 2)) + array[uniforms[2].z & 3]);
        break;
      }
      default: {
        b ^= (countbits(array[d & 3]));
        break;
      }
      case 6: {
        { precise uint t = max(b, (firstbitlow(u))); b = t; }
        c ^= max((c / (uniforms[2].z | 1)), 2402469953u);
        break;
      }
      }
      break;
    }
    }
    [branch] if (int((u * 1936377066u)) < int(max(v, uniforms[0].z))) { continue; }
    d ^= ((id << (b & 31)) / ((c | uniforms[2].z) | 1));
    [branch] if (a >= max(d, 3460647849u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  [branch] if (id < uniforms[1].z) {
    [branch] if (int((uint(abs(int(v))))) >= int((id << (4227266642u & 31)))) {
      [branch] if (((((c ^ id) & 1) == 0 ? c : c) & 3) != ((a * 855868795u) & 3)) {
        a += uniforms[1].z;
        c = (d - min(u, b));
      }
      [branch] if ((id & 7) < 2) { a = (d / (c | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (((d / (2u | 1)) & 3) != (a & 3)) {
        d = (uint(max(int(c), int(4294967280u))) - 64u);
        array[uint(max(int(a), int(1149198978u))) & 3] = v;
      } else {
        a ^= ((firstbithigh(uniforms[3].z)) >> (3549223603u & 31));
        [branch] if (int(uint(min(int(uniforms[0].z), int(64u)))) >= int(uniforms[2].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = (v * 2333344187u); d ^= t; }
        b += (uint(min(int(id), int(d))) ^ array[a & 3]);
      }
    } else {
      c = uniforms[(id * c) & 3].w;
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        c = array[(~a) & 3];
        { uint t = c; c = b; b = t; }
      } }
    }
    c ^= min(uint(max(int(id), int(521197267u))), 1892692342u);
    d ^= (firstbithigh(uint(int(uniforms[2].z) >> (u & 31))));
    u = ((u << (v & 31)) * (uniforms[1].z >> (u & 31)));
  } else {
    [branch] if (((b << (b & 31)) & 3) != ((~d) & 3)) {
      { uint t = b; b = c; c = t; }
      [branch] if ((c & id) >= d) {
        { precise uint t = (min(d, 116476248u) + ((c & 3) != (c & 3) ? d : uniforms[2].z)); a += t; }
        a += uint(max(int(array[id & 3]), int(436593777u)));
        v ^= ((countbits(v)) / (64u | 1));
        { uint t = d; d = a; a = t; }
      }
      [forcecase] switch (uniforms[3].z & 7) {
      case 4:
      case 7: {
        d ^= uint(min(int((int(id) < int(d) ? u : d)), int(1065407930u)));
        break;
      }
      default:
      case 3: {
        b += u;
        array[d & 3] = array[(d + 1741541995u) & 3];
        break;
      }
      case 1: {
        { uint old; InterlockedXor(slots[id], (((v ^ id) & 1) == 0 ? c : d), old); c ^= old; }
        break;
      }
      }
    }
    { precise uint t = array[array[v & 3] & 3]; b = t; }
    [branch] if ((((reversebits(u)) ^ array[id & 3]) & 1) == 0) {
      [forcecase] switch (max(id, b) & 7) {
      case 0: {
        a += (((a & 3) != (uniforms[2].z & 3) ? c : u) / (4284993560u | 1));
        u = ((u % (u | 2)) << (3863243889u & 31));
        break;
      }
      case 5:
      case 7: {
        c += uint(min(int((firstbithigh(c))), int(3812373130u)));
        break;
      }
      default: {
        b ^= min(a, 7u);
        c = (b * (firstbitlow(c)));
        break;
      }
      }
    }
    [branch] if ((max(b, 3583535212u) & 3) != (((id & 7) < 4 ? id : c) & 3)) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (((((u ^ i0) & 1) == 0 ? uniforms[3].z : i0) & 3) != (u & 3)) { continue; }
      } }
      u = uniforms[1].z;
    }
  }
  [branch] if (((b ^ (b | id)) & 1) == 0) { a += ((u + c) / ((a % (2349479611u | 2)) | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  c = (b % (min(b, v) | 2));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 14) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedOr(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[30], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 33) % 42];
  result[id] = r;
}
