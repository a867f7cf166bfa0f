// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((min(b, id) ^ array[c & 3]) & 1) == 0) {
    [branch] if (((id << (a & 31)) & 3) != ((uniforms[3].z - 2891530440u) & 3)) {
      [branch] if ((id & 7) < 6) {
        u += uniforms[0].z;
        [branch] if (int(id) >= int((id % (u | 2)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d = (-(d / (a | 1)));
      }
    } else {
      [branch] if ((id & 7) < 1) { discard; }
      b += d;
    }
  } else {
    [branch] if ((d - 3523212367u) >= (countbits(d))) {
      b += (~min(d, d));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        u += (firstbitlow(((i0 & 3) != (uniforms[0].z & 3) ? u : u)));
        u = ((v * i0) * uint(max(int(v), int(i0))));
      } }
    }
    u ^= (int(max(u, u)) >= int(v) ? (v + 3731869730u) : (u + uniforms[0].z));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((uniforms[2].z - 641u)) < int(i0)) {
        a += array[uint(min(int(b), int(b))) & 3];
        b ^= a;
        b ^= (-(i0 - c));
        u ^= uniforms[uint(max(int(i0), int(i0))) & 3].w;
      }
      [branch] if (int(min(b, uniforms[0].z)) >= int((d & 1313092888u))) { break; }
    } }
    d ^= uint(int((b / (b | 1))) >> ((d ^ 1u) & 31));
  }
  [branch] if (int((id / (id | 1))) < int((uint(abs(int(b)))))) { a ^= (d << (3105681666u & 31)); discard; }
  u += min(uniforms[0].z, (int(uniforms[0].z) < int(uniforms[2].z) ? uniforms[2].z : v));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    v ^= (reversebits(uint(int(i0) >> (3103306319u & 31))));
    [branch] if (i0 < uint(max(int(u), int(v)))) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((firstbithigh(d)) >= (b - 1527436678u)) { a += min(uniforms[u & 3].w, (c - a)); discard; }
        [branch] if (((a << (350418638u & 31)) & 3) != ((int(c) < int(uniforms[1].z) ? id : a) & 3)) { v += ((uniforms[3].z * 255u) % ((v - i0) | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b ^= c;
      } }
      v = ((reversebits(v)) % ((firstbitlow(u)) | 2));
      [branch] if (int(v) < int((int(uniforms[0].z) >= int(uniforms[3].z) ? uniforms[2].z : v))) { array[(c ^ 132700483u) & 3] = ((id & i0) / (uint(max(int(c), int(b))) | 1)); continue; }
      [branch] if (int((uniforms[1].z >> (v & 31))) < int((i0 >> (4294967280u & 31)))) { continue; }
    } else {
      v = ((u & i0) * 2u);
    }
    [branch] if ((((b % (a | 2)) ^ uniforms[d & 3].w) & 1) == 0) { u ^= ((uniforms[2].z + 1378474695u) | 4294967295u); continue; }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (uniforms[v & 3].w >= (int(i0) < int(uniforms[1].z) ? v : i0)) { break; }
    [forcecase] switch ((a | a) & 7) {
    case 4: {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        c = uint(min(int(id), int(3047623581u)));
      } }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        v = (max(i1, i1) * (firstbithigh(v)));
        v = (-(i1 << (16u & 31)));
        [branch] if ((id / (u | 1)) < b) { b ^= max((i0 >> (155423504u & 31)), 65u); discard; }
      } }
      break;
    }
    case 2: {
      b ^= uint(int((countbits(a))) >> ((-b) & 31));
      [branch] if (((uint(max(int(v), int(7u))) ^ (d & 741720934u)) & 1) == 0) {
        v ^= ((uniforms[2].z + 3429738650u) * (v * i0));
        a ^= uint(max(int(a), int(3208030461u)));
        [branch] if ((id & 7) < 6) { break; }
      }
      break;
    }
    default: {
      b = array[(a ^ d) & 3];
      a = array[uniforms[3].z & 3];
      break;
    }
    case 0: {
      [branch] if ((b << (d & 31)) < (reversebits(i0))) { discard; }
      break;
    }
    case 1: {
      array[(b < id ? b : id) & 3] = (reversebits((id % (d | 2))));
      break;
    }
    }
    [branch] if ((c - d) >= (id + 54075538u)) {
      [branch] if (id < (id & 2u)) { break; }
      d ^= (uint(max(int(c), int(d))) >> ((v << (d & 31)) & 31));
    } else {
      d ^= uint(int((a ^ 2147483648u)) >> ((b + a) & 31));
      { uint t = d; d = a; a = t; }
    }
  } }
  d += (b / (1982723670u | 1));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
