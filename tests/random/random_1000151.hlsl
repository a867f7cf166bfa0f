// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = ((round(float(int(v)))) <= (max((float(id & 0xFFFF) * 0.25), float(int(d))) * ((float(id & 0xFFFF) * 0.25) - asfloat(d)) + float(a)) ? a : 4294967295u); b = t; }
  a += (id % ((u ^ b) | 2));
  u += ((uniforms[0].z ^ v) < max(v, u) ? v : (countbits(u)));
  array[raw.Load((uniforms[2].z & 63) * 4) & 3] = raw.Load((uniforms[3].z & 63) * 4);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[max(id, d) & 3] = typed[typed[c & 63] & 63];
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    b = (int((b % (31u | 2))) >= int((int(uniforms[1].z) >= int(c) ? c : id)) ? array[id & 3] : (~b));
    [branch] if ((uniforms[2].z * 2652669614u) >= max(v, uniforms[1].z)) { u += (uint(min(int(uniforms[2].z), int(487933285u))) % (u | 2)); break; }
  } }
  [branch] if ((u >> (u & 31)) < u) {
    [branch] if (id < (u >> (0u & 31))) {
      b ^= min((int(id) < int(c) ? b : a), b);
    }
  } else {
    array[(b | a) & 3] = ((id + 1122883727u) & (d ^ a));
  }
  a = d;
  a ^= source[id % 42].z;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Hull(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((c << (271060283u & 31)) < d) {
      a += uint(max(int(array[b & 3]), int((d - b))));
    }
    [branch] if (c < max(d, id)) { break; }
    [forcecase] switch (uniforms[0].z & 7) {
    default:
    case 4: {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        { precise uint t = uint(int(((float(int(c)) - asfloat(a)) * (trunc(asfloat(b))) + (float(int(b)) * -0.0 + (float(c & 0xFFFF) * 0.25))))); b += t; }
        [branch] if (int(min(v, v)) < int((uniforms[2].z - u))) { continue; }
        v = uint(int(max(uniforms[3].z, i0)) >> ((i0 / (i0 | 1)) & 31));
      } }
      break;
    }
    case 5: {
      b ^= max((d >> (b & 31)), (b - a));
      d = ((d >> (5u & 31)) - 255u);
      break;
    }
    case 3: {
      [branch] if ((id & d) < b) { { precise uint t = (c | 213936951u); c += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      d += array[source[d % 42].z & 3];
      break;
    }
    case 2: {
      array[array[b & 3] & 3] = uint(max(int(d), int(623871295u)));
      [branch] if ((min(d, 435295531u) & 3) != ((i0 % (d | 2)) & 3)) {
        a = ((firstbithigh(b)) + 7u);
      } else {
        [branch] if (int(typed[u & 63]) < int((u % (v | 2)))) { { precise uint t = (((asfloat(d) - float(int(d))) - (3.25 + -1.0)) == min(float(id), (asfloat(b) * 0.5 + asfloat(a))) ? id : 5u); a ^= t; } break; }
        { precise uint t = uniforms[(u + d) & 3].w; c += t; }
      }
      break;
    }
    }
    [branch] if (((u ^ (i0 / (1216063923u | 1))) & 1) == 0) { { precise uint t = uint(max(int((b + 3365475359u)), int(32u))); a ^= t; } continue; }
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((v | 3614412232u) < min(i0, 4151604315u)) {
      [branch] if (int((uniforms[3].z / (b | 1))) < int((a | id))) {
        { precise uint t = uint(((float(int(a)) * float(int(id))) * (float(int(id)) - float(a)))); d += t; }
      } else {
        c ^= max(d, 135758531u);
        b ^= id;
        d += ((int(c) >= int(b) ? i0 : b) + array[c & 3]);
        [branch] if (int((id ^ 5u)) >= int(uniforms[c & 3].w)) { a = (uint(int(id) >> (b & 31)) >> ((d ^ a) & 31)); break; }
      }
      { uint t = a; a = c; c = t; }
      [branch] if ((a ^ b) < (firstbithigh(i0))) {
        array[a & 3] = (i0 % ((a - d) | 2));
        { precise uint t = ((~a) ^ (d % (c | 2))); c = t; }
      } else {
        { precise uint t = (3.25 > ((float(u) - float(c)) * min(asfloat(v), 2.5e9) + min(asfloat(d), (float(id & 0xFFFF) * 0.25))) ? d : 2844103388u); b += t; }
        d = (min(i0, 3753251016u) | 16u);
        [branch] if (int((-a)) >= int(source[c % 42].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      d = (((id / (id | 1)) & 3) != ((id + 0u) & 3) ? (id ^ c) : (c * 16777215u));
    }
  } }
  c += id;
  b += (max(id, v) << (1543936003u & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Domain(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= (uint(abs(int((a >= u ? id : id)))));
  array[(a / (uniforms[0].z | 1)) & 3] = typed[(c / (136180330u | 1)) & 63];
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int((i0 ^ d)) >= int(v)) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        { precise uint t = uint(max(int(d), int(c))); d ^= t; }
        a = ((a << (b & 31)) | (int(uniforms[0].z) >= int(i0) ? c : id));
        array[(-d) & 3] = ((id < a ? d : i0) * 409400499u);
        b ^= ((int(i1) < int(a) ? a : a) >> (641u & 31));
      } }
      [branch] if (int((uniforms[1].z ^ i0)) < int((v << (16777215u & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int((uint(abs(int(c))))) >= int((c ^ 3045702541u))) { break; }
      b += b;
    } else {
      [branch] if ((d >= id ? b : d) >= uint(max(int(c), int(c)))) {
        c ^= min(typed[b & 63], 2190499695u);
        [branch] if (((uniforms[0].z ^ (u % (u | 2))) & 1) == 0) { d ^= ((id | a) >= b ? (d - id) : uint(max(int(id), int(a)))); break; }
        [branch] if (((id ^ (c % (i0 | 2))) & 1) == 0) { break; }
      } else {
        [branch] if (int(max(id, id)) >= int(uint(min(int(uniforms[1].z), int(c))))) { break; }
        a ^= ((uniforms[3].z % (c | 2)) / (uint(int(a) >> (d & 31)) | 1));
        b ^= (b / ((a + 2699394693u) | 1));
        [branch] if (typed[uniforms[3].z & 63] < uniforms[uniforms[0].z & 3].w) { { precise uint t = (float(uniforms[1].z) > (max(float(b), 1e30) + min(float(d), (float(a & 0xFFFF) * 0.25))) ? c : 65535u); d += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        { uint t = d; d = b; b = t; }
      } }
    }
    [branch] if (d >= max(d, 3573814011u)) { a += max((uniforms[0].z % (b | 2)), (c / (592684919u | 1))); break; }
    [forcecase] switch (uniforms[1].z & 7) {
    default:
    case 1:
    case 4: {
      [branch] if ((uint(max(int(v), int(3721797717u))) & 3) != ((countbits(u)) & 3)) {
        d ^= ((d & a) + id);
        array[(-id) & 3] = a;
        u ^= raw.Load((((uniforms[2].z & 3) != (uniforms[1].z & 3) ? uniforms[0].z : u) & 63) * 4);
      } else {
        { uint t = d; d = c; c = t; }
        [branch] if (int(uint(min(int(i0), int(u)))) < int((uniforms[1].z << (1420624706u & 31)))) { d += a; break; }
      }
      [branch] if (int(a) >= int((c < b ? a : d))) { c ^= v; break; }
      break;
    }
    case 2: {
      { precise uint t = uint((-(round(float(int(b)))))); b ^= t; }
      [branch] if (((uniforms[1].z % (i0 | 2)) & 3) != ((uniforms[0].z * 64u) & 3)) {
        b += min((d % (2147483648u | 2)), 1951794927u);
        { precise uint t = uint(max((float(int(u)) * float(int(a)) + 0.5), (float(id) * float(d)))); c ^= t; }
        { precise uint t = uint(saturate(max(min(asfloat(id), -0.0), ((float(b & 0xFFFF) * 0.25) * 1e-3))) * 255.0); a = t; }
      }
      break;
    }
    }
  } }
  c ^= ((firstbithigh(a)) / (1585737179u | 1));
  [branch] if (((u ^ uniforms[0].z) & 3) != ((int(uniforms[1].z) >= int(u) ? uniforms[3].z : u) & 3)) { c += b; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { precise uint t = c; c = t; }
  [branch] if ((uniforms[0].z & 3) != ((v >> (4294967280u & 31)) & 3)) {
    a += (max(c, v) / (b | 1));
    { precise uint t = uint(int(min((abs(-1.0)), max(0.5, 65536.0)))); b = t; }
    [branch] if ((((countbits(b)) ^ (u & b)) & 1) == 0) {
      [branch] if (int((a / (192983582u | 1))) >= int((firstbitlow(b)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      c += d;
    }
    [branch] if ((uint(min(int(a), int(c))) & 3) != (id & 3)) {
      d ^= ((a / (b | 1)) % (594760223u | 2));
      b ^= array[(c << (b & 31)) & 3];
    } else {
      [forcecase] switch (uniforms[u & 3].w & 7) {
      default: {
        { precise uint t = uint(((floor((float(b & 0xFFFF) * 0.25))) - float(c))); d ^= t; }
        [branch] if ((c << (id & 31)) >= ((c & 3) != (uniforms[1].z & 3) ? b : b)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 7: {
        c = array[(a + uniforms[1].z) & 3];
        c = typed[min(b, id) & 63];
        break;
      }
      case 2: {
        a = array[a & 3];
        { precise uint t = uint(max(float(id), min(float(int(id)), float(b)))); a = t; }
        break;
      }
      }
      [branch] if (int((((id ^ b) & 1) == 0 ? c : id)) >= int(v)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  } else {
    d = uniforms[min(c, b) & 3].w;
    d ^= uint(int(uniforms[id & 3].w) >> ((a | d) & 31));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      array[min(id, d) & 3] = (c / ((firstbitlow(d)) | 1));
    } }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
struct Control { float4 position : POSITION; uint4 values : VALUES; };
Control vs(uint vertex : SV_VertexID) {
  Control output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
struct Patch { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; uint4 mixed : MIXED; };
Patch Constants(InputPatch<Control, 3> points, uint patch : SV_PrimitiveID) {
  Patch output = {{1, 1, 1}, 1, points[0].values + points[1].values.yzwx * 3u + (points[2].values ^ patch)};
  return output;
}
[domain("tri")] [partitioning("integer")] [outputtopology("triangle_cw")] [outputcontrolpoints(3)]
[patchconstantfunc("Constants")]
Control hs(InputPatch<Control, 3> points, uint corner : SV_OutputControlPointID) {
  Control output = points[corner];
  output.values ^= Hull((output.values.x + corner) % 42);
  return output;
}
[domain("tri")]
Varyings ds(Patch patch, float3 weights : SV_DomainLocation, const OutputPatch<Control, 3> points) {
  Varyings output;
  output.position = points[0].position * weights.x + points[1].position * weights.y +
                    points[2].position * weights.z;
  output.values = (points[1].values ^ patch.mixed) + Domain(patch.mixed.y % 42);
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
