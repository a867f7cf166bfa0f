// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((((reversebits(uniforms[2].z)) ^ (u * uniforms[1].z)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  c += a;
  [forcecase] switch ((v << (3851979351u & 31)) & 7) {
  default: {
    [branch] if (int(uint(int(d) >> (1663879874u & 31))) < int((~id))) { v ^= ((uniforms[3].z % (uniforms[0].z | 2)) << ((~uniforms[3].z) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int(uint(min(int(d), int(c)))) >= int(b)) {
      [branch] if (int(raw.Load((v & 63) * 4)) < int((v + 1561108577u))) {
        c += d;
        { uint t = b; b = d; d = t; }
        v ^= max(min(uniforms[1].z, v), 255u);
        u += min(uniforms[uniforms[1].z & 3].w, (v & uniforms[1].z));
      }
      u += uint(max(int((countbits(u))), int((u / (v | 1)))));
      d ^= max(uint(int(id) >> (uniforms[3].z & 31)), raw.Load((b & 63) * 4));
      v += source[raw.Load((v & 63) * 4) % 42].y;
    } else {
      v = uniforms[v & 3].w;
      array[(-c) & 3] = uint(min(int((u & a)), int((firstbithigh(b)))));
      d += source[(a % (d | 2)) % 42].w;
    }
    break;
  }
  case 4: {
    a = (((u & 3) != (c & 3) ? id : b) % ((((id ^ d) & 1) == 0 ? c : a) | 2));
    break;
  }
  case 3: {
    v ^= min((u / (4294967295u | 1)), (u << (uniforms[1].z & 31)));
    v ^= ((u / (v | 1)) * (-uniforms[0].z));
    break;
  }
  case 1:
  case 2: {
    b ^= a;
    array[(d / (b | 1)) & 3] = (b + 136390187u);
    break;
  }
  }
  [branch] if (int((-v)) < int((v | 605649580u))) {
    u = u;
    u = (u / (255u | 1));
    { uint old; InterlockedOr(slots[id], uint(min(int(c), int(b))), old); b ^= old; }
  }
  [branch] if (int(uint(max(int(u), int(3594722587u)))) >= int(uniforms[1].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
