cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[(v << (3684582887u & 31)) & 3] = c;
  { uint old; InterlockedMax(slots[id], (int(c) < int(b) ? d : id), old); d ^= old; }
  a = ((firstbithigh(a)) % ((b | d) | 2));
  a ^= (d >= (d / (529593762u | 1)) ? (u ^ id) : (c << (id & 31)));
  [branch] if ((b & 3) != ((c / (31u | 1)) & 3)) {
    b = ((a % (d | 2)) / (1043253127u | 1));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      a = d;
    } }
    [branch] if (int(typed[id & 63]) < int((firstbithigh(c)))) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        d += (-(d < a ? u : b));
        a = a;
        [branch] if (int((i0 + 626952014u)) < int((i0 / (u | 1)))) { c = uint(min(int((c ^ 1u)), int(raw.Load((uniforms[1].z & 63) * 4)))); continue; }
      } }
    }
    b += ((id >> (2935744261u & 31)) / (c | 1));
  } else {
    c = (c / (2147483647u | 1));
  }
  c ^= uint(int((u < u ? a : a)) >> (a & 31));
  c ^= b;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d += ((countbits(a)) >> ((int(c) >= int(u) ? d : c) & 31));
  c = uint(int((reversebits(a))) >> ((a / (d | 1)) & 31));
  { uint t = c; c = b; b = t; }
  [branch] if ((id & 7) < 3) {
    [branch] if (array[a & 3] >= (d * d)) {
      [branch] if (int((v & a)) < int(uint(min(int(d), int(4294967280u))))) {
        c += ((a >> (id & 31)) + 4227925009u);
      }
    } else {
      u += (uniforms[u & 3].w << (65u & 31));
      [branch] if (int((int(uniforms[1].z) >= int(uniforms[0].z) ? v : uniforms[1].z)) >= int((countbits(v)))) {
        u ^= uint(int((v << (u & 31))) >> ((v % (v | 2)) & 31));
        a += ((u & d) & uint(max(int(c), int(c))));
        array[uniforms[2].z & 3] = ((c >> (id & 31)) % (2838232188u | 2));
        u ^= u;
      } else {
        c = d;
        v ^= uint(max(int((v >> (u & 31))), int((u | uniforms[0].z))));
        u = ((u << (2351151255u & 31)) < uniforms[1].z ? uniforms[uniforms[0].z & 3].w : (u - 1132725322u));
        b = (firstbithigh(c));
      }
      [branch] if ((id & 7) < 2) {
        d += min((v * v), (int(b) >= int(id) ? b : d));
        a += uniforms[uint(int(a) >> (id & 31)) & 3].w;
      } else {
        u ^= (u >= source[u % 42].x ? (v & u) : min(v, v));
        b += source[(-uniforms[2].z) % 42].y;
        c ^= a;
        d += (reversebits(array[d & 3]));
      }
      d = ((a >> (c & 31)) % (921376732u | 2));
    }
    a = uint(min(int(((id & 3) != (d & 3) ? id : a)), int((d << (5u & 31)))));
    [forcecase] switch ((u / (2147483648u | 1)) & 7) {
    case 3: {
      [branch] if (uniforms[uniforms[3].z & 3].w < uint(max(int(v), int(3791896106u)))) {
        v = uniforms[(u ^ uniforms[2].z) & 3].w;
        [branch] if (int(min(v, u)) >= int(max(v, 3715728721u))) { v += uint(max(int((uniforms[0].z % (256134735u | 2))), int((uniforms[2].z + uniforms[1].z)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a += id;
        u = uniforms[3].z;
      }
      a = uniforms[uniforms[c & 3].w & 3].w;
      break;
    }
    case 7: {
      d += array[(id * d) & 3];
      c ^= (reversebits(array[d & 3]));
      break;
    }
    case 5: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        a += (((id ^ (b >> (b & 31))) & 1) == 0 ? uint(max(int(c), int(435651566u))) : (((c ^ i0) & 1) == 0 ? u : uniforms[2].z));
        [branch] if (int((b + a)) >= int(id)) { d ^= ((c | id) - a); break; }
      } }
      break;
    }
    }
    d += min((uint(abs(int(c)))), (~id));
  } else {
    [branch] if (u < uniforms[uniforms[3].z & 3].w) { a ^= (uint(abs(int(a)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    b = array[min(v, 717357488u) & 3];
    [branch] if (int((v / (16777215u | 1))) < int((uint(abs(int(uniforms[3].z)))))) {
      { uint t = b; b = a; a = t; }
    }
  }
  u += max((uniforms[3].z << (v & 31)), ((u & 3) != (uniforms[0].z & 3) ? v : v));
  v ^= uniforms[3].z;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
