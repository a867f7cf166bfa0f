cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if ((b << (641u & 31)) < (int(id) < int(c) ? id : d)) {
      a ^= uniforms[0].z;
      [branch] if ((d | 695569740u) >= (b & id)) {
        [branch] if (int((d >> (id & 31))) < int(uniforms[1].z)) { d += ((countbits(b)) | min(b, 7u)); break; }
        v = u;
        c = a;
        u ^= uint(min(int(uniforms[i0 & 3].w), int(3488333047u)));
      } else {
        [branch] if (int(u) >= int((uniforms[1].z >> (u & 31)))) { array[uniforms[id & 3].w & 3] = ((u | u) ^ array[c & 3]); break; }
        array[(d + 110209546u) & 3] = raw.Load((min(b, 64u) & 63) * 4);
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        a = ((reversebits(d)) & (c << (7u & 31)));
        array[((id & 7) < 4 ? b : b) & 3] = (-(firstbitlow(a)));
        v = ((i0 - 2u) < (uniforms[0].z + uniforms[0].z) ? (uniforms[0].z >= v ? u : i1) : u);
      } }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        u ^= (uniforms[v & 3].w >> (1645929135u & 31));
        c = d;
      } }
    } else {
      [branch] if ((((-d) ^ (firstbithigh(b))) & 1) == 0) { { uint t = d; d = c; c = t; } continue; }
      [branch] if (int(uint(int(a) >> (a & 31))) >= int((c + id))) { break; }
      c ^= (array[b & 3] + uint(int(u) >> (b & 31)));
      [forcecase] switch (uniforms[3].z & 7) {
      case 2:
      case 1: {
        d = (array[a & 3] ^ 64u);
        [branch] if ((b & 3) != ((b % (2152760497u | 2)) & 3)) { break; }
        break;
      }
      case 7: {
        d ^= ((d & id) - (id | a));
        break;
      }
      default: {
        [branch] if (int((v % (669938244u | 2))) >= int((u ^ 3243311513u))) { v = uint(max(int(uniforms[u & 3].w), int(uniforms[v & 3].w))); break; }
        break;
      }
      case 5: {
        u += u;
        break;
      }
      case 0: {
        d ^= b;
        c = (((c & 3) != (u & 3) ? id : uniforms[0].z) ^ raw.Load((d & 63) * 4));
        break;
      }
      }
    }
    b ^= a;
  } }
  array[b & 3] = array[(a ^ 16u) & 3];
  [branch] if (a >= (b | 31u)) { u ^= ((countbits(v)) ^ uniforms[u & 3].w); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int((v >= i0 ? i0 : i0)) < int(i0)) {
      [branch] if ((reversebits(v)) >= d) { { uint t = d; d = c; c = t; } break; }
    } else {
      [branch] if ((v & 3) != ((uniforms[0].z - u) & 3)) { array[(u | 16u) & 3] = (min(id, d) + 3168190629u); continue; }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        v ^= uint(int((u + uniforms[2].z)) >> (16777215u & 31));
        u += ((v & uniforms[0].z) << (1410870484u & 31));
        b ^= (uniforms[a & 3].w - (c % (641u | 2)));
      } }
      [branch] if (int((id ^ 1u)) >= int((int(b) < int(b) ? d : a))) { break; }
      [forcecase] switch (uint(int(i0) >> (id & 31)) & 7) {
      case 1: {
        b = ((id & 7) < 6 ? c : (d << (id & 31)));
        array[(d ^ v) & 3] = id;
        break;
      }
      case 7:
      case 6: {
        [branch] if ((c / (1557934013u | 1)) >= uniforms[id & 3].w) { b = array[(b ^ 814107663u) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 2: {
        { uint t = c; c = b; b = t; }
        break;
      }
      default: {
        a ^= ((a | b) % ((uint(abs(int(c)))) | 2));
        [branch] if (((countbits(b)) & 3) != ((d * b) & 3)) { break; }
        break;
      }
      case 4: {
        array[(id << (c & 31)) & 3] = max((~b), i0);
        break;
      }
      }
    }
  } }
  d = a;
  array[max(a, c) & 3] = uint(min(int(((b & 3) != (c & 3) ? b : id)), int(2377177811u)));
  u += typed[(uniforms[2].z * u) & 63];
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
