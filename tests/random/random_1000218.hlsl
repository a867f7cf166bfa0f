cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u ^= uniforms[(uniforms[0].z >> (uniforms[0].z & 31)) & 3].w;
  [branch] if (uint(int(c) >> (c & 31)) >= v) {
    a ^= uint(int((v % (3598633892u | 2))) >> (max(u, u) & 31));
    [branch] if ((d & 32u) < min(d, id)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    v = (uint(abs(int((u + 32u)))));
    b += typed[a & 63];
  } else {
    [forcecase] switch (min(a, b) & 7) {
    case 5: {
      v = min((v - v), (uniforms[1].z * u));
      break;
    }
    case 1: {
      c ^= (min(d, 255u) + (id - id));
      break;
    }
    default:
    case 0: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if (((max(uniforms[1].z, i0) ^ uniforms[i0 & 3].w) & 1) == 0) { b = ((c - 1671310953u) * 641u); break; }
        u ^= (-min(i0, v));
        b ^= id;
      } }
      break;
    }
    }
    [forcecase] switch (d & 7) {
    case 2:
    case 0: {
      [branch] if (int((firstbithigh(c))) >= int((firstbitlow(d)))) {
        b += uint(max(int((uniforms[1].z ^ id)), int((a | 3391256480u))));
        u += (int(uint(int(uniforms[0].z) >> (641u & 31))) < int((u << (u & 31))) ? uniforms[0].z : (v | uniforms[2].z));
      }
      b ^= uint(min(int(array[id & 3]), int((d ^ a))));
      break;
    }
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if (a >= (d | b)) { u += (uniforms[2].z << (3931309899u & 31)); break; }
        [branch] if (((uniforms[v & 3].w ^ ((uniforms[2].z & 3) != (v & 3) ? uniforms[0].z : u)) & 1) == 0) { v ^= i0; continue; }
        [branch] if (((uint(abs(int(uniforms[3].z)))) & 3) != ((b * 2704469330u) & 3)) { continue; }
      } }
      u += v;
      break;
    }
    default: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        array[(~a) & 3] = (~(countbits(c)));
      } }
      d = (firstbitlow((uniforms[1].z >> (a & 31))));
      break;
    }
    case 1: {
      [branch] if ((countbits(a)) < uint(int(d) >> (c & 31))) {
        array[(d >= u ? c : a) & 3] = (source[id % 42].x * (b & v));
        u += ((reversebits(v)) * (uniforms[2].z & u));
      }
      [forcecase] switch (uint(max(int(a), int(2893425173u))) & 7) {
      default: {
        a += ((v + 255u) >> (31u & 31));
        v = ((uniforms[0].z >= u ? uniforms[1].z : u) - uint(min(int(u), int(2147483647u))));
        break;
      }
      case 4: {
        b = uint(max(int((id ^ 1343049343u)), int((a & c))));
        break;
      }
      case 1:
      case 6: {
        u ^= ((uniforms[3].z & uniforms[2].z) + uniforms[2].z);
        break;
      }
      case 2: {
        u = min((v << (v & 31)), u);
        c ^= ((b * 3679773500u) | 2730854364u);
        break;
      }
      }
      break;
    }
    }
    [branch] if (int((v & uniforms[3].z)) < int((uniforms[0].z + 2147483648u))) {
      [branch] if ((a & 3) != (a & 3)) {
        v += uniforms[(uniforms[1].z << (32u & 31)) & 3].w;
        u += (~max(v, 4294967295u));
      }
      c = (uniforms[v & 3].w ^ (id | 2u));
      [branch] if ((id * d) >= (v << (2784313201u & 31))) {
        [branch] if ((raw.Load((a & 63) * 4) & 3) != ((a ^ 4264786662u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        v ^= (((v / (2205413181u | 1)) & 3) != ((~v) & 3) ? (firstbitlow(u)) : (firstbithigh(uniforms[1].z)));
        d += max((b - 1572564077u), array[id & 3]);
      }
    } else {
      { uint old; InterlockedXor(slots[id], max(id, 1567691195u), old); c ^= old; }
      b ^= (array[id & 3] >> (uint(max(int(id), int(v))) & 31));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        array[(-c) & 3] = source[c % 42].y;
        b ^= uint(max(int(a), int(array[b & 3])));
      } }
      u += u;
    }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        d ^= c;
      } }
    } }
  }
  v = source[(v | 5u) % 42].w;
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if (int((d | c)) < int(b)) { u += v; continue; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
