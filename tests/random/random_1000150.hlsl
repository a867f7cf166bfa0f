cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = c; c = d; d = t; }
  u = uint(int(texels.Load(int3(v & 7, v & 7, 0)).x) >> (1348386404u & 31));
  [branch] if (uint(min(int(a), int(b))) < (c ^ d)) {
    [branch] if (int((b | 65535u)) < int(uint(max(int(a), int(c))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [forcecase] switch ((v >> (u & 31)) & 7) {
    default: {
      c ^= v;
      break;
    }
    case 4: {
      v = (-raw.Load((uniforms[2].z & 63) * 4));
      break;
    }
    case 3: {
      d ^= array[a & 3];
      break;
    }
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c ^= a;
        b = (firstbithigh((a / (id | 1))));
      } }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        array[c & 3] = a;
        array[(id >= id ? uniforms[1].z : b) & 3] = id;
        { uint old; InterlockedAnd(slots[id], array[a & 3], old); b ^= old; }
      } }
      array[max(id, 2447187404u) & 3] = uint(min(int((c < uniforms[3].z ? uniforms[0].z : c)), int(38930175u)));
      [branch] if (int((countbits(u))) >= int(typed[u & 63])) { continue; }
    } }
    v ^= (reversebits(uniforms[uniforms[0].z & 3].w));
  } else {
    c ^= b;
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((c / (2u | 1)) < (c >> (1339104768u & 31))) {
      [branch] if (int(uniforms[uniforms[1].z & 3].w) < int(uint(int(u) >> (2531470038u & 31)))) {
        [branch] if ((a ^ uniforms[3].z) < ((id & 3) != (uniforms[0].z & 3) ? i0 : c)) { break; }
        v += (uniforms[uniforms[2].z & 3].w < v ? (-uniforms[2].z) : (v & 641u));
        c = (min(d, id) % ((id | 4185220191u) | 2));
        u = uint(min(int(u), int(u)));
      } else {
        b += uint(min(int(uint(max(int(b), int(b)))), int(2784075854u)));
        [branch] if (int((v % (32u | 2))) < int((u | 912948311u))) { continue; }
      }
      u ^= ((uniforms[2].z / (uniforms[2].z | 1)) << (4294967295u & 31));
      c ^= (id % (a | 2));
      [branch] if ((id & 7) < 5) {
        [branch] if (((v | v) & 3) != (uint(max(int(i0), int(255u))) & 3)) { d ^= b; continue; }
        c += b;
      } else {
        [branch] if (b < (countbits(i0))) { c ^= a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(a + 2u) & 3] = array[texels.Load(int3(c & 7, id & 7, 0)).w & 3];
        [branch] if (int(uint(int(b) >> (2033849720u & 31))) < int((uint(abs(int(b)))))) { array[array[a & 3] & 3] = uniforms[c & 3].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d = (uint(abs(int(d))));
      }
    } else {
      [branch] if (int((uniforms[3].z << (i0 & 31))) < int(uint(int(i0) >> (2972474094u & 31)))) {
        d = (uint(min(int(id), int(u))) / ((c & d) | 1));
        v += (countbits((uniforms[1].z ^ 12066659u)));
        array[array[b & 3] & 3] = b;
        [branch] if ((id & 7) < 2) { continue; }
      } else {
        u = (int((uniforms[3].z ^ 2091082821u)) >= int(min(u, uniforms[2].z)) ? uint(int(uniforms[2].z) >> (2u & 31)) : (u >> (uniforms[0].z & 31)));
        v += typed[(v + 4181655786u) & 63];
      }
      [branch] if ((id & 7) < 6) { a ^= (d | 3153788195u); break; }
    }
    [branch] if ((uniforms[0].z & 3) != ((uniforms[0].z | 2u) & 3)) {
      v += min((uniforms[2].z << (2664587906u & 31)), uniforms[0].z);
    } else {
      [branch] if (int((d >= a ? d : d)) < int(b)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    [branch] if (int((v >> (c & 31))) >= int(a)) {
      a += max((id + v), (((a ^ id) & 1) == 0 ? id : a));
    }
    [forcecase] switch ((a + d) & 7) {
    default: {
      [branch] if (int(u) < int(a)) { v += (i0 - (firstbithigh(uniforms[2].z))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 4:
    case 1:
    case 5: {
      a += (uint(min(int(d), int(b))) / (2696470125u | 1));
      break;
    }
    case 7: {
      [branch] if ((c < a ? b : id) >= a) { { uint t = d; d = b; b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      array[source[a % 42].x & 3] = d;
      break;
    }
    }
  } }
  a = a;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
