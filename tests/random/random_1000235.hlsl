// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    c = array[(firstbithigh(a)) & 3];
  } }
  { uint t = d; d = a; a = t; }
  d ^= ((b < a ? id : v) << (64u & 31));
  [branch] if ((~d) >= (uniforms[1].z >= u ? id : id)) { discard; }
  [branch] if (typed[c & 63] < (b * 3325127346u)) { { uint t = c; c = a; a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      b ^= (uint(int(c) >> (c & 31)) & uint(int(d) >> (b & 31)));
      c += typed[source[v % 42].x & 63];
      a = (uint(abs(int((c & 641u)))));
    } }
    { uint t = c; c = a; a = t; }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (uint(int(b) >> (4294967295u & 31)) < (d * 2752747838u)) {
      array[a & 3] = ((-d) & 16777215u);
    } else {
      [branch] if (uint(max(int(id), int(d))) >= c) { break; }
      b ^= ((~uniforms[0].z) >= uint(int(b) >> (3034225987u & 31)) ? (reversebits(d)) : d);
      [branch] if (((a + c) & 3) != ((u & a) & 3)) {
        { uint t = d; d = a; a = t; }
        { precise uint t = ((ceil(((float(c & 0xFFFF) * 0.25) * float(id) + float(id)))) > float(c) ? uniforms[2].z : 3u); b = t; }
      }
    }
    a ^= (max(a, c) << (3585290249u & 31));
    [branch] if ((int(i0) < int(i0) ? v : uniforms[3].z) >= (uint(abs(int(u))))) {
      b = typed[(d / (173954082u | 1)) & 63];
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        a += min((c & id), a);
        { precise uint t = uint(min(65536.0, 1e-3)); d = t; }
        [branch] if ((id & 7) < 2) { continue; }
      } }
      [branch] if (uint(int(uniforms[0].z) >> (i0 & 31)) < uint(min(int(u), int(uniforms[1].z)))) { { precise uint t = (-uint(1e30)); b ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      [branch] if (int((c | 347169254u)) < int((a << (uniforms[1].z & 31)))) { continue; }
      [branch] if ((u ^ uniforms[3].z) >= (v - i0)) {
        c = ((id / (id | 1)) & 16777215u);
        d ^= min((b << (d & 31)), uint(min(int(d), int(4220534298u))));
      }
      [branch] if ((((d >> (id & 31)) ^ (uniforms[2].z % (2599701231u | 2))) & 1) == 0) { { precise uint t = (countbits((b + 641u))); c += t; } break; }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d += (countbits(d));
  a ^= ((a ^ 4294967295u) / (a | 1));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((id & 7) < 4) { break; }
    [forcecase] switch (typed[uniforms[0].z & 63] & 7) {
    default: {
      [branch] if (array[d & 3] < a) {
        { uint t = c; c = d; d = t; }
      } else {
        c = min((d < d ? uniforms[0].z : b), (int(a) < int(i0) ? b : v));
      }
      [forcecase] switch (uniforms[i0 & 3].w & 7) {
      case 0: {
        { uint t = d; d = b; b = t; }
        break;
      }
      default: {
        b ^= d;
        break;
      }
      case 6: {
        [branch] if (((a | 4143721314u) & 3) != ((b >> (c & 31)) & 3)) { a = d; break; }
        break;
      }
      case 5: {
        [branch] if (int(u) >= int(((i0 & 3) != (i0 & 3) ? v : u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((id & 7) < 3) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 1:
      case 3: {
        u ^= (uint(min(int(u), int(u))) % ((uniforms[3].z >= i0 ? v : i0) | 2));
        break;
      }
      }
      break;
    }
    case 7: {
      [branch] if (d >= a) { break; }
      break;
    }
    case 0: {
      { precise uint t = uint(min(int(uint(min(int(b), int(4294967280u)))), int(min(d, a)))); c += t; }
      [branch] if (int((reversebits(d))) < int((uint(abs(int(a)))))) { break; }
      break;
    }
    }
    [branch] if (min(b, c) < uint(max(int(id), int(id)))) {
      [branch] if (int((~d)) >= int(a)) {
        [branch] if ((id & 7) < 4) { b += (countbits((int(id) < int(d) ? d : c))); continue; }
        { uint t = b; b = c; c = t; }
      }
    } else {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        array[(b >= d ? b : a) & 3] = uint(int(uint(min(int(id), int(0u)))) >> (2450994685u & 31));
        b ^= a;
        [branch] if (int((((v ^ d) & 1) == 0 ? d : id)) >= int(c)) { break; }
        b = v;
      } }
    }
  } }
  d += (reversebits(uint(min(int(c), int(a)))));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { precise uint t = uint((max(float(id), -1.0) * (65536.0 * 3.25))); b = t; }
    [forcecase] switch (raw.Load((i0 & 63) * 4) & 7) {
    default: {
      [branch] if ((u >= uniforms[2].z ? i0 : u) >= source[u % 42].z) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b += (int(d) >= int(array[d & 3]) ? uint(min(int(id), int(id))) : (v << (a & 31)));
      break;
    }
    case 2:
    case 0: {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (uint(int(v) >> (u & 31)) < (i1 | i0)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b = (id ^ array[u & 3]);
      } }
      break;
    }
    }
    [branch] if ((max(a, uniforms[3].z) & 3) != (c & 3)) {
      [forcecase] switch ((v * i0) & 7) {
      case 2: {
        [branch] if ((u | uniforms[0].z) < uniforms[3].z) { break; }
        break;
      }
      case 4: {
        [branch] if ((uint(min(int(a), int(i0))) & 3) != (c & 3)) { v ^= ((uniforms[2].z / (v | 1)) ^ 55011289u); break; }
        break;
      }
      }
    } else {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        { precise uint t = (array[c & 3] / ((d | d) | 1)); b ^= t; }
      } }
      { uint t = b; b = a; a = t; }
      d += ((id & 7) < 3 ? uint(max(int(a), int(b))) : (b << (d & 31)));
    }
    [branch] if ((id & 7) < 2) { b ^= v; break; }
  } }
  { precise uint t = uint(1e30); a += t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((firstbithigh(uniforms[3].z)) < (~u)) {
    { precise uint t = asuint(clamp((asfloat(a) - -0.0), -1e30, 1e30)); d += t; }
    [branch] if (((a * 2075671610u) & 3) != (max(a, a) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        c += (max(v, i1) | (a << (b & 31)));
        array[typed[b & 63] & 3] = c;
      } }
      b = uniforms[max(id, id) & 3].w;
      [branch] if ((b & 3) != (c & 3)) { { uint t = d; d = b; b = t; } break; }
    } }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      a ^= uint(int((b & 453302554u)) >> (894528348u & 31));
      [branch] if ((id & 7) < 1) {
        u = (uniforms[uniforms[3].z & 3].w << (3565091203u & 31));
        d ^= uint(int((a % (2147483648u | 2))) >> (raw.Load((d & 63) * 4) & 31));
      }
    } }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((((d % (id | 2)) ^ (i0 < d ? uniforms[3].z : v)) & 1) == 0) {
      [branch] if ((id & 7) < 4) {
        a += (id | 2u);
        array[b & 3] = ((d & 411879557u) - 2710228501u);
      } else {
        [branch] if (((d ^ a) & 3) != ((reversebits(d)) & 3)) { break; }
        { uint t = c; c = b; b = t; }
        u ^= (((u < i0 ? uniforms[3].z : uniforms[0].z) & 3) != (((u & 3) != (i0 & 3) ? i0 : v) & 3) ? (u * 16777215u) : (u ^ 1297119138u));
        d = ((c < id ? c : b) * 2035830625u);
      }
      v = (uint(abs(int(i0))));
      [branch] if ((id & 7) < 2) { continue; }
      [branch] if (int((firstbithigh(a))) >= int(u)) { continue; }
    } else {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        [branch] if ((min(id, c) & 3) != (d & 3)) { a = (c >> (((id & 7) < 3 ? a : a) & 31)); continue; }
      } }
      [branch] if (((min(a, c) ^ array[id & 3]) & 1) == 0) { continue; }
      [branch] if (int(uniforms[1].z) >= int((int(id) < int(b) ? id : a))) { continue; }
      [branch] if (int(min(c, uniforms[3].z)) >= int((firstbithigh(b)))) {
        c ^= ((b << (id & 31)) & (id | b));
        [branch] if (max(i0, 4237934118u) >= (a % (b | 2))) { { precise uint t = uint(int(((saturate(float(a))) * (frac(abs(float(int(id)))))))); b ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[id & 3] = ((reversebits(b)) * uint(min(int(c), int(id))));
      } else {
        a = (c | (countbits(id)));
        { precise uint t = ((max(asfloat(id), asfloat(b)) * float(int(u)) + float(int(id))) != (floor((float(uniforms[1].z) * (float(b & 0xFFFF) * 0.25)))) ? d : 16u); c += t; }
        b += c;
      }
    }
    b = array[a & 3];
    { precise uint t = asuint(clamp((float(a & 0xFFFF) * 0.25), -1e30, 1e30)); c = t; }
  } }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    u += min((reversebits(v)), 2651697229u);
    a += ((d + d) + (countbits(a)));
    [branch] if ((max(a, c) & 3) != (id & 3)) { d = (uint(max(int(b), int(215734826u))) - (b >> (7u & 31))); continue; }
  } }
  [branch] if ((v * v) >= (u << (7u & 31))) {
    a ^= ((c % (u | 2)) << ((c | id) & 31));
  } else {
    d ^= id;
    a = ((uniforms[0].z >= d ? id : id) / (d | 1));
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if ((uniforms[2].z ^ a) >= (d << (65u & 31))) { { precise uint t = uint((abs(max(-0.0, 0.5)))); b = t; } break; }
      u = ((uniforms[2].z << (uniforms[1].z & 31)) - 2929135522u);
      [branch] if (int((u >> (v & 31))) >= int((u << (uniforms[0].z & 31)))) {
        a = ((c ^ b) >> ((c << (c & 31)) & 31));
        a = ((id + id) * 3u);
      } else {
        array[array[a & 3] & 3] = b;
        { precise uint t = uint((2.5e9 + 65536.0)); a = t; }
        [branch] if ((uint(int(b) >> (id & 31)) & 3) != (b & 3)) { array[min(a, 536034724u) & 3] = ((countbits(id)) >> (581508809u & 31)); break; }
      }
    } }
  }
  [branch] if ((id & 7) < 1) { a += ((uniforms[0].z + 65u) >> ((b >= a ? d : uniforms[1].z) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[0].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 97;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
